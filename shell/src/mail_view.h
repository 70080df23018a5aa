// The mail's own view as the shell runs it: the page's requests (show a
// document, place the view, act on it) go to the browser's document view, its
// events go back to the page, and a link clicked in it reaches the desktop
// by the client's rule.
#ifndef ZENNO_SHELL_SRC_MAIL_VIEW_H_
#define ZENNO_SHELL_SRC_MAIL_VIEW_H_

#include <string>

#include "runtime/cef_browser_host.h"

namespace zenno_shell {

// Performs `message` when it is one of the mail view's requests; false when
// it is not one.
bool PerformMailViewRequest(CefRefPtr<CefRenderProcessHost> host, int browser_id,
                            CefRefPtr<CefProcessMessage> message);

// The page's message for one of the view's events.
CefRefPtr<CefProcessMessage> MailViewEvent(const std::string& event, const std::string& detail);

// A mail's link, as the mail has it: http, https and mailto go to the
// desktop's default application for them, anything else nowhere. True when
// it was handed out.
bool OpenMailViewLink(const std::string& url);

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_MAIL_VIEW_H_

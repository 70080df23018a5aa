/*
 * Translates between the page's messages and the host's document view calls, in both directions.
 * PerformMailViewRequest picks a host call by message name and reads its arguments by position,
 * MailViewEvent packs an event and its detail into a message for the page, and OpenMailViewLink
 * filters a clicked link by scheme before the desktop gets it. No state is kept between calls.
 */
#include "mail_view.h"

#include <cstdio>

#include "platform/launch.h"
#include "protocol/messages.h"

namespace zenno_shell {

bool PerformMailViewRequest(CefRefPtr<CefRenderProcessHost> host, int browser_id,
                            CefRefPtr<CefProcessMessage> message) {
  // Each branch gives its own argument enum the short name Args, so a position of one request
  // cannot be mixed up with that of another.
  const std::string name = message->GetName().ToString();
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  if (name == kMailViewShowRequest) {
    typedef MailViewShowRequestArgs Args;
    host->ShowDocument(browser_id, args->GetString(Args::kHTML), args->GetInt(Args::kMemoryLimit));
    return true;
  }
  if (name == kMailViewPlaceRequest) {
    typedef MailViewPlaceRequestArgs Args;
    host->PlaceDocument(browser_id, args->GetInt(Args::kX), args->GetInt(Args::kY),
                        args->GetInt(Args::kWidth), args->GetInt(Args::kHeight),
                        args->GetBool(Args::kVisible));
    return true;
  }
  if (name == kMailViewActionRequest) {
    typedef MailViewActionRequestArgs Args;
    host->DocumentAction(browser_id, args->GetString(Args::kAction),
                         args->GetString(Args::kArgument));
    return true;
  }
  // Nothing was sent or changed for a name that matches none of the three, so the caller may still
  // offer the message elsewhere.
  return false;
}

CefRefPtr<CefProcessMessage> MailViewEvent(const std::string& event, const std::string& detail) {
  CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create(kMailViewEventRequest);
  m->GetArgumentList()->SetString(MailViewEventRequestArgs::kEvent, event);
  m->GetArgumentList()->SetString(MailViewEventRequestArgs::kDetail, detail);
  return m;
}

bool OpenMailViewLink(const std::string& url) {
  const std::string scheme = platform::uriScheme(url);
  // A list of what is let through, not of what is refused: a file: link returns false here before
  // anything is launched.
  if (scheme != "http" && scheme != "https" && scheme != "mailto") {
    std::fprintf(stderr, "zenno-shell: a mail's link of another kind is not opened\n");
    return false;
  }
  int error = 0;
  if (platform::openWithDefaultApplication(url, &error)) return true;
  std::fprintf(stderr, "zenno-shell: the desktop did not open a mail's link (%d)\n", error);
  return false;
}

}  // namespace zenno_shell

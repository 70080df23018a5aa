// The desktop requests of the render process that the browser process
// performs itself: notifications, the launcher badge and attention, and the
// default mail client.
#ifndef ZENNO_SHELL_SRC_DESKTOP_REQUESTS_H_
#define ZENNO_SHELL_SRC_DESKTOP_REQUESTS_H_

#include "cef_process_message.h"

namespace zenno_shell {

// Performs `message` when it is one of those requests; false for any other.
// Missing or mistyped arguments read as the list's defaults (0, false, "").
bool PerformDesktopRequest(CefRefPtr<CefProcessMessage> message);

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_DESKTOP_REQUESTS_H_

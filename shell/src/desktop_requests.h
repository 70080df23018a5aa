// The desktop requests of the render process that the browser process
// performs itself: notifications, the launcher badge and attention, the
// default mail client, and opening a file that may run once the user agrees.
#ifndef ZENNO_SHELL_SRC_DESKTOP_REQUESTS_H_
#define ZENNO_SHELL_SRC_DESKTOP_REQUESTS_H_

#include "runtime/cef_process_message.h"
#include "shell_options.h"

namespace zenno_shell {

// Performs `message` when it is one of those requests; false for any other.
// Missing or mistyped arguments read as the list's defaults (0, false, "").
// A file that may run opens only when `options` answer "open" for the user,
// or the user agrees in the dialog; the outcome is written to standard error
// and the process log.
bool PerformDesktopRequest(CefRefPtr<CefProcessMessage> message, const ShellOptions& options);

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_DESKTOP_REQUESTS_H_

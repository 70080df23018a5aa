// The Core install engine in the shell: "Zenno.InstallCore.Request" starts an
// install, and its reply goes back to the main browser.
#ifndef ZENNO_SHELL_SRC_INSTALL_REQUESTS_H_
#define ZENNO_SHELL_SRC_INSTALL_REQUESTS_H_

#include "runtime/cef_browser_host.h"
#include "runtime/cef_process_message.h"

namespace zenno_shell {

// From now on install replies go to `browser_id` of `host`. Call on TID_UI.
void AttachInstallEngine(CefRefPtr<CefRenderProcessHost> host, int browser_id);
// Replies of installs still running are dropped from now on.
void DetachInstallEngine();

bool IsInstallRequest(CefRefPtr<CefProcessMessage> message);
// Starts the install that `message` asks for (base URL, version).
void PerformInstallRequest(CefRefPtr<CefProcessMessage> message);

}  // namespace zenno_shell

#endif  // ZENNO_SHELL_SRC_INSTALL_REQUESTS_H_

// The browser process's entry to the Core install engine, and where the
// engine sends its one answer per request (kInstallCoreReply of
// protocol/messages.h).
#pragma once

#include <string>

#include "runtime/cef_base.h"
#include "runtime/cef_process_message.h"

namespace installer {

// The browser-process application's side of the engine: the main browser,
// which every install reply goes to.
class InstallClientHandler : public virtual CefBase {
 public:
  // Sends `reply` to the render process of the main browser. Called on
  // TID_FILE; an implementation hands it to its own thread if it must.
  virtual void SendToMainBrowser(CefRefPtr<CefProcessMessage> reply) = 0;
};

// Sets (or, with null, clears) the handler that replies go to. Without one a
// finished install logs that its reply was dropped.
void setInstallClientHandler(CefRefPtr<InstallClientHandler> handler);
CefRefPtr<InstallClientHandler> getInstallClientHandler();

}  // namespace installer

// Starts an install of the Core package at `baseURL` + "/corepkg-osx.zip",
// requiring `version` (by prefix; "" accepts any). The old Cores' deletion
// begins on the calling thread; the rest runs as tasks on TID_FILE and ends
// with one "Zenno.InstallCore.Reply". Always returns true.
bool browserInstallCore(const std::string& baseURL, const std::string& version);

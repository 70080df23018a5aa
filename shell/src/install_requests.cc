/*
 * Hands install requests from the render process to the install engine and carries the engine's
 * replies back to one browser. The two directions are separate: a request names only what to
 * install, and its reply goes wherever the attached handler points.
 */
#include "install_requests.h"

#include <string>

#include "installer/install_core.h"
#include "protocol/messages.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"

namespace zenno_shell {

namespace {

// Replies come on the engine's file thread; the render process host is only
// used on TID_UI, so they are sent from there.
class MainBrowserHandler : public installer::InstallClientHandler {
 public:
  MainBrowserHandler(CefRefPtr<CefRenderProcessHost> host, int browser_id)
      : host_(host), browser_id_(browser_id) {}

  void SendToMainBrowser(CefRefPtr<CefProcessMessage> reply) override {
    // The task captures copies, not this handler, which may be replaced or released before the
    // task runs. The copied reference keeps the host alive until then.
    CefRefPtr<CefRenderProcessHost> host = host_;
    int browser_id = browser_id_;
    // The connection is tested inside the task because the host can disconnect between posting and
    // running; the reply is then dropped.
    CefPostTask(TID_UI, NewCefRunnableFunction([host, browser_id, reply] {
                  if (host->IsConnected()) host->SendProcessMessage(browser_id, reply);
                }));
  }

 private:
  CefRefPtr<CefRenderProcessHost> host_;
  int browser_id_;
  IMPLEMENT_REFCOUNTING(MainBrowserHandler);
};

}  // namespace

void AttachInstallEngine(CefRefPtr<CefRenderProcessHost> host, int browser_id) {
  installer::setInstallClientHandler(new MainBrowserHandler(host, browser_id));
}

void DetachInstallEngine() { installer::setInstallClientHandler(nullptr); }

bool IsInstallRequest(CefRefPtr<CefProcessMessage> message) {
  return message->GetName().ToString() == kInstallCoreRequest;
}

void PerformInstallRequest(CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  browserInstallCore(args->GetString(InstallCoreRequestArgs::kBaseURL).ToString(),
                     args->GetString(InstallCoreRequestArgs::kVersion).ToString());
}

}  // namespace zenno_shell

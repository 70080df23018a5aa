// Start and end of the browser process's threads, without a window: for the
// programs that serve or install but show nothing (the install driver, the
// scheme's tests and benchmarks). zenno-shell has WebKit's own instead.
#include "common/named_threads.h"
#include "runtime/cef_browser_host.h"
#include "runtime/cef_browser_process_handler.h"

namespace runtime::common {
void InitGlobalCommandLine(int argc, const char* const* argv);
}  // namespace runtime::common

bool CefInitialize(const CefMainArgs& args, const CefSettings&, CefRefPtr<CefApp> application,
                   void*) {
  std::shared_ptr<runtime::common::MessageLoop> ui = runtime::common::BindCurrentThread(TID_UI);
  if (!ui) return false;
  runtime::common::InitGlobalCommandLine(args.argc, args.argv);
  runtime::common::StartThread(TID_IO);
  runtime::common::StartThread(TID_FILE);
  if (application) {
    CefRefPtr<CefBrowserProcessHandler> handler = application->GetBrowserProcessHandler();
    if (handler) handler->OnContextInitialized();
  }
  return true;
}

void CefRunMessageLoop() {
  std::shared_ptr<runtime::common::MessageLoop> ui = runtime::common::GetMessageLoop(TID_UI);
  if (ui) ui->Run();
}

void CefQuitMessageLoop() {
  std::shared_ptr<runtime::common::MessageLoop> ui = runtime::common::GetMessageLoop(TID_UI);
  if (ui) ui->Quit();
}

void CefShutdown() {
  runtime::common::StopThread(TID_FILE);
  runtime::common::StopThread(TID_IO);
  runtime::common::UnbindCurrentThread();
}

// Start and end of the browser process's threads, without a window: for the
// programs that serve or install but show nothing (the install driver, the
// scheme's tests and benchmarks). zenno-shell has WebKit's own instead.
#include "runtime/cef_browser_host.h"
#include "runtime/cef_browser_process_handler.h"
#include "common/named_threads.h"

namespace cef_browser {
void InitGlobalCommandLine(int argc, const char* const* argv);
}

bool CefInitialize(const CefMainArgs& args, const CefSettings&, CefRefPtr<CefApp> application,
                   void*) {
  std::shared_ptr<cefimpl::MessageLoop> ui = cefimpl::BindCurrentThread(TID_UI);
  if (!ui) return false;
  cef_browser::InitGlobalCommandLine(args.argc, args.argv);
  cefimpl::StartThread(TID_IO);
  cefimpl::StartThread(TID_FILE);
  if (application) {
    CefRefPtr<CefBrowserProcessHandler> handler = application->GetBrowserProcessHandler();
    if (handler) handler->OnContextInitialized();
  }
  return true;
}

void CefRunMessageLoop() {
  std::shared_ptr<cefimpl::MessageLoop> ui = cefimpl::GetMessageLoop(TID_UI);
  if (ui) ui->Run();
}

void CefQuitMessageLoop() {
  std::shared_ptr<cefimpl::MessageLoop> ui = cefimpl::GetMessageLoop(TID_UI);
  if (ui) ui->Quit();
}

void CefShutdown() {
  cefimpl::StopThread(TID_FILE);
  cefimpl::StopThread(TID_IO);
  cefimpl::UnbindCurrentThread();
}

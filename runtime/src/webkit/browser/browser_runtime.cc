// Start and end of the UI process: GTK, the application object, TID_UI on
// GLib's main loop, and the TID_IO and TID_FILE threads.
#include "webkit/browser/browser_runtime.h"

#include "common/named_threads.h"
#include "runtime/cef_browser_host.h"
#include "runtime/cef_browser_process_handler.h"
#include "webkit/common/glib_loop.h"

namespace runtime::common {
void InitGlobalCommandLine(int argc, const char* const* argv);
}  // namespace runtime::common

namespace runtime::webkit {

namespace {

struct Runtime {
  GLibLoop ui;
  // This reference and the main loop's are owned here and released in CefShutdown.
  GtkApplication* application = nullptr;
  GMainLoop* main_loop = nullptr;
};

Runtime* g_runtime = nullptr;

}  // namespace

GtkApplication* Application() { return g_runtime ? g_runtime->application : nullptr; }

}  // namespace runtime::webkit

bool CefInitialize(const CefMainArgs& args, const CefSettings&, CefRefPtr<CefApp> application,
                   void*) {
  using runtime::webkit::g_runtime;
  // Refuses a second start while one is running. gtk_init_check reports a missing display by
  // returning false, where gtk_init would end the process.
  if (g_runtime || !gtk_init_check(nullptr, nullptr)) return false;
  g_runtime = new runtime::webkit::Runtime;
  // A failed attach is undone completely, so g_runtime is null again and a later call can try
  // afresh.
  if (!g_runtime->ui.Attach(TID_UI)) {
    delete g_runtime;
    g_runtime = nullptr;
    return false;
  }
  runtime::common::InitGlobalCommandLine(args.argc, args.argv);
  // Every run is a window of its own, never handed to a running instance.
  g_runtime->application = gtk_application_new("com.zenno.Shell", G_APPLICATION_NON_UNIQUE);
  g_application_register(G_APPLICATION(g_runtime->application), nullptr, nullptr);
  g_runtime->main_loop = g_main_loop_new(nullptr, FALSE);
  runtime::common::StartThread(TID_IO);
  runtime::common::StartThread(TID_FILE);
  if (application) {
    CefRefPtr<CefBrowserProcessHandler> handler = application->GetBrowserProcessHandler();
    // Called last, so the handler finds Application(), the main loop and both threads in place,
    // though the loop is not running yet.
    if (handler) handler->OnContextInitialized();
  }
  return true;
}

void CefRunMessageLoop() {
  // Blocks until CefQuitMessageLoop is called.
  if (runtime::webkit::g_runtime) g_main_loop_run(runtime::webkit::g_runtime->main_loop);
}

void CefQuitMessageLoop() {
  if (runtime::webkit::g_runtime) g_main_loop_quit(runtime::webkit::g_runtime->main_loop);
}

void CefShutdown() {
  using runtime::webkit::g_runtime;
  if (!g_runtime) return;
  // Undoes the start in reverse: the worker threads stop while the UI loop and g_runtime still
  // exist, and the loop is detached before its owner is deleted.
  runtime::common::StopThread(TID_FILE);
  runtime::common::StopThread(TID_IO);
  g_runtime->ui.Detach();
  g_main_loop_unref(g_runtime->main_loop);
  g_object_unref(g_runtime->application);
  delete g_runtime;
  g_runtime = nullptr;
}

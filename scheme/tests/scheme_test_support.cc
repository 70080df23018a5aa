/*
 * Lets a test hand work to TID_IO and wait for it. The first onIo builds a static object whose
 * thread initializes the runtime, reports the outcome through a promise and then runs the message
 * loop. The posted function holds references to onIo's locals, which is sound only because onIo
 * waits; called on TID_IO itself, it would wait forever.
 */
#include "scheme_test_support.h"

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "runtime/cef_browser_host.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"

namespace scheme_test {

namespace {

// The thread that is TID_UI; the runtime starts TID_IO and TID_FILE from it.
class BrowserThreads {
 public:
  BrowserThreads() {
    std::promise<bool> started;
    std::future<bool> ready = started.get_future();
    thread_ = std::thread([&started] {
      static char program[] = "scheme_tests";
      static char* argv[] = {program, nullptr};
      CefMainArgs args(1, argv);
      CefSettings settings;
      bool ok = CefInitialize(args, settings, nullptr, nullptr);
      started.set_value(ok);
      if (!ok) return;
      CefRunMessageLoop();
      CefShutdown();
    });
    // Without this wait, onIo could post its task before CefInitialize has finished.
    if (!ready.get()) std::abort();
  }
  ~BrowserThreads() {
    CefQuitMessageLoop();
    thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

void onIo(const std::function<void()>& work) {
  static BrowserThreads threads;
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  CefPostTask(TID_IO, NewCefRunnableFunction([&work, &done] {
                work();
                done.set_value();
              }));
  finished.get();
}

CefRefPtr<CefRequest> requestFor(const std::string& url) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(url);
  return request;
}

}  // namespace scheme_test

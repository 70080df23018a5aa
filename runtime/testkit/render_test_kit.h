// An in-process render side for unit tests: browsers, frames and their
// JavaScript contexts on the calling thread, without a second process.
//
//   runtime::testkit::TestRenderer renderer(new MyApp);   // binds TID_RENDERER here
//   CefRefPtr<CefFrame> frame = renderer.CreateBrowser()->GetMainFrame();
//   EXPECT_EQ("3", renderer.EvalString(frame, "1 + 2"));
//   renderer.RunUntilEmpty();                          // tasks and timers
//   auto sent = renderer.TakeSentMessages();           // what the page sent
//
// The application's CefRenderProcessHandler gets the callbacks a render
// process gives it (OnBrowserCreated, OnContextCreated, ...). Everything runs
// on the thread that made the TestRenderer; one exists at a time.
#ifndef ZENNO_RUNTIME_TESTKIT_RENDER_TEST_KIT_H_
#define ZENNO_RUNTIME_TESTKIT_RENDER_TEST_KIT_H_

#include <memory>
#include <string>
#include <vector>

#include "runtime/cef_app.h"
#include "runtime/cef_browser.h"
#include "runtime/cef_frame.h"
#include "runtime/cef_process_message.h"
#include "runtime/cef_v8.h"

namespace runtime::testkit {

// One console line: console.log/info/debug (error false), console.warn/error
// or an uncaught exception (error true).
struct ConsoleLine {
  int browser_id;
  bool error;
  std::string message;
  std::string source;
  int line;
};

// A message the page's native code sent with SendProcessMessage.
struct SentMessage {
  int browser_id;
  CefProcessId target;
  CefRefPtr<CefProcessMessage> message;
};

class TestRenderer {
 public:
  // Binds the calling thread as TID_RENDERER (unless it already is) and starts
  // the engine. `app` may be null.
  explicit TestRenderer(CefRefPtr<CefApp> app = nullptr);
  // Destroys every browser, stops the engine, unbinds the thread if it bound it.
  ~TestRenderer();
  TestRenderer(const TestRenderer&) = delete;
  TestRenderer& operator=(const TestRenderer&) = delete;

  // Whether the engine started.
  bool ok() const;

  // A browser with a main frame at `url` and its context.
  CefRefPtr<CefBrowser> CreateBrowser(const std::string& url = "http://localhost/index.html");
  // A child frame of `parent` with its context.
  CefRefPtr<CefFrame> AddFrame(CefRefPtr<CefFrame> parent, const std::string& url,
                               const std::string& name = std::string());
  // A new document in `frame`: the old context is released, a new one made.
  CefRefPtr<CefV8Context> Reload(CefRefPtr<CefFrame> frame);
  void ReleaseContext(CefRefPtr<CefFrame> frame);
  void RemoveFrame(CefRefPtr<CefFrame> frame);
  void DestroyBrowser(CefRefPtr<CefBrowser> browser);

  // Runs `code` as a page script of `frame`; an uncaught exception goes to the
  // console. Returns whether it completed.
  bool Run(CefRefPtr<CefFrame> frame, const std::string& code, const std::string& file = "test.js",
           int line = 1);
  // The completion value of `code` in `frame`'s context, or an empty pointer
  // with the exception's message in `error`.
  CefRefPtr<CefV8Value> Eval(CefRefPtr<CefFrame> frame, const std::string& code,
                             std::string* error = nullptr);
  // String(completion value) as UTF-8, or "exception: " and the message.
  std::string EvalString(CefRefPtr<CefFrame> frame, const std::string& code);

  // Messages sent by page code since the last call. A message the channel to
  // the browser process could not carry (over its frame limit) is refused:
  // SendProcessMessage returns false and it is not listed.
  std::vector<SentMessage> TakeSentMessages();
  // From now on, sends to the browser process fail (nothing is recorded), as
  // a web process's do once its page has gone; false lets them through again.
  void FailSends(bool fail);
  // Hands a message from the browser process to OnProcessMessageReceived.
  bool Deliver(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);

  // Console lines since the last call.
  std::vector<ConsoleLine> TakeConsole();
  // URLs that page code asked to load (CefFrame::LoadURL; "" for a reload).
  std::vector<std::string> TakeLoads();

  // Runs the renderer thread's tasks that are ready, and what they post.
  void RunUntilIdle();
  // Also waits for delayed tasks and timers, up to `max_wait_ms`; returns
  // whether the queue became empty.
  bool RunUntilEmpty(int max_wait_ms = 2000);
  // A full garbage collection and the releases it allows.
  void CollectGarbage();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace runtime::testkit

#endif  // ZENNO_RUNTIME_TESTKIT_RENDER_TEST_KIT_H_

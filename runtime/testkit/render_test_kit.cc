/*
 * Drives a RenderHost on the calling thread and plays the browser process's part around it. The
 * public methods turn browser and frame handles into the integer ids the host takes, and the host
 * calls back into Impl, which keeps sent messages, console lines and load requests until a Take
 * call swaps them out. A page is made in steps: the browser, then its frame, then a context for
 * that frame. The host may start only once the thread has a message loop, and it is shut down
 * before the thread is unbound.
 */
#include "render_test_kit.h"

#include "common/named_threads.h"
#include "webkit/render/render_host.h"

namespace runtime::testkit {

class TestRenderer::Impl : public runtime::webkit::RenderHostClient {
 public:
  explicit Impl(CefRefPtr<CefApp> app) : host(app, this) {
    // A null loop means that no new binding was made here. The loop already registered for
    // TID_RENDERER is taken instead, and bound stays false so that the destructor leaves that
    // binding in place.
    loop = runtime::common::BindCurrentThread(TID_RENDERER);
    bound = loop != nullptr;
    if (!bound) loop = runtime::common::GetMessageLoop(TID_RENDERER);
    // Starting in the body rather than in the initializer list matters: callbacks made during
    // Start find the recording vectors already constructed. Without a loop the host is not started
    // and ok() returns false.
    started = loop && host.Start();
  }

  ~Impl() override {
    // Shutdown runs while the thread is still bound and the members are still alive, so callbacks
    // it makes can still be recorded.
    host.Shutdown();
    if (bound) runtime::common::UnbindCurrentThread();
  }

  bool OnSendProcessMessage(int browser_id, CefProcessId target,
                            CefRefPtr<CefProcessMessage> message) override {
    // As in a web process, the browser process is the only peer.
    if (target != PID_BROWSER || fail_sends) return false;
    sent.push_back(SentMessage{browser_id, target, message});
    return true;
  }

  void OnConsoleMessage(int browser_id, ConsoleLevel level, const std::string& message,
                        const std::string& source, int line) override {
    console.push_back(ConsoleLine{browser_id, level == CONSOLE_ERROR, message, source, line});
  }

  void OnLoadURL(int browser_id, int64 frame_id, const std::string& url) override {
    (void)browser_id;
    (void)frame_id;
    loads.push_back(url);
  }

  runtime::webkit::RenderHost host;
  std::shared_ptr<runtime::common::MessageLoop> loop;
  bool bound = false;
  bool started = false;
  bool fail_sends = false;
  // Ids are counted up and not reused, and frame ids run across all browsers: with one child in
  // the first browser, its frames are 1 and 2 and the main frame of browser 2 is 3.
  int next_browser_id = 1;
  int64 next_frame_id = 1;
  std::vector<SentMessage> sent;
  std::vector<ConsoleLine> console;
  std::vector<std::string> loads;
};

TestRenderer::TestRenderer(CefRefPtr<CefApp> app) : impl_(new Impl(app)) {}

TestRenderer::~TestRenderer() {}

bool TestRenderer::ok() const { return impl_->started; }

CefRefPtr<CefBrowser> TestRenderer::CreateBrowser(const std::string& url) {
  int id = impl_->next_browser_id++;
  CefRefPtr<CefBrowser> browser = impl_->host.CreateBrowser(id);
  if (!browser) return nullptr;
  int64 frame_id = impl_->next_frame_id++;
  if (!impl_->host.CreateFrame(id, frame_id, -1, url, true)) return nullptr;
  impl_->host.CreateContext(id, frame_id);
  return browser;
}

CefRefPtr<CefFrame> TestRenderer::AddFrame(CefRefPtr<CefFrame> parent, const std::string& url,
                                           const std::string& name) {
  if (!parent) return nullptr;
  int browser_id = parent->GetBrowser()->GetIdentifier();
  int64 frame_id = impl_->next_frame_id++;
  CefRefPtr<CefFrame> frame =
      impl_->host.CreateFrame(browser_id, frame_id, parent->GetIdentifier(), url, false, name);
  if (frame) impl_->host.CreateContext(browser_id, frame_id);
  return frame;
}

CefRefPtr<CefV8Context> TestRenderer::Reload(CefRefPtr<CefFrame> frame) {
  if (!frame) return nullptr;
  // CreateContext on a frame that already has a context replaces it, so the ids are enough and the
  // frame object stays the same.
  return impl_->host.CreateContext(frame->GetBrowser()->GetIdentifier(), frame->GetIdentifier());
}

void TestRenderer::ReleaseContext(CefRefPtr<CefFrame> frame) {
  if (frame)
    impl_->host.ReleaseContext(frame->GetBrowser()->GetIdentifier(), frame->GetIdentifier());
}

void TestRenderer::RemoveFrame(CefRefPtr<CefFrame> frame) {
  if (frame) impl_->host.DestroyFrame(frame->GetBrowser()->GetIdentifier(), frame->GetIdentifier());
}

void TestRenderer::DestroyBrowser(CefRefPtr<CefBrowser> browser) {
  if (browser) impl_->host.DestroyBrowser(browser->GetIdentifier());
}

bool TestRenderer::Run(CefRefPtr<CefFrame> frame, const std::string& code, const std::string& file,
                       int line) {
  if (!frame) return false;
  return impl_->host.RunScript(frame->GetBrowser()->GetIdentifier(), frame->GetIdentifier(), code,
                               file, line);
}

CefRefPtr<CefV8Value> TestRenderer::Eval(CefRefPtr<CefFrame> frame, const std::string& code,
                                         std::string* error) {
  if (error) error->clear();
  CefRefPtr<CefV8Context> context = frame ? frame->GetV8Context() : nullptr;
  if (!context) {
    if (error) *error = "no context";
    return nullptr;
  }
  CefRefPtr<CefV8Value> result;
  CefRefPtr<CefV8Exception> exception;
  if (context->Eval(code, result, exception)) return result;
  if (error) *error = exception ? exception->GetMessage().ToString() : "evaluation failed";
  return nullptr;
}

std::string TestRenderer::EvalString(CefRefPtr<CefFrame> frame, const std::string& code) {
  std::string error;
  // String() of the completion value, computed in the page so that objects and
  // numbers print as JavaScript prints them.
  CefRefPtr<CefV8Value> value = Eval(frame, code, &error);
  if (!value) return "exception: " + error;
  // The second evaluation fetches the page's own String function, which is then called with the
  // value: 1 + 2 gives the number 3 and comes back as "3".
  CefRefPtr<CefV8Value> to_string = Eval(frame, "String", &error);
  CefRefPtr<CefV8Value> text =
      to_string ? to_string->ExecuteFunction(nullptr, CefV8ValueList{value}) : nullptr;
  return text ? text->GetStringValue().ToString() : "exception: " + error;
}

std::vector<SentMessage> TestRenderer::TakeSentMessages() {
  std::vector<SentMessage> out;
  // Swapping with an empty vector leaves nothing recorded, so the next call returns only later
  // messages.
  out.swap(impl_->sent);
  return out;
}

void TestRenderer::FailSends(bool fail) { impl_->fail_sends = fail; }

bool TestRenderer::Deliver(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
  return browser && impl_->host.DeliverMessage(browser->GetIdentifier(), PID_BROWSER, message);
}

std::vector<ConsoleLine> TestRenderer::TakeConsole() {
  std::vector<ConsoleLine> out;
  out.swap(impl_->console);
  return out;
}

std::vector<std::string> TestRenderer::TakeLoads() {
  std::vector<std::string> out;
  out.swap(impl_->loads);
  return out;
}

void TestRenderer::RunUntilIdle() {
  if (impl_->loop) impl_->loop->RunUntilIdle();
}

bool TestRenderer::RunUntilEmpty(int max_wait_ms) {
  return impl_->loop && impl_->loop->RunUntilEmpty(max_wait_ms);
}

void TestRenderer::CollectGarbage() { impl_->host.CollectGarbage(); }

}  // namespace runtime::testkit

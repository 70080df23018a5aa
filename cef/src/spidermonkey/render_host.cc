#include "spidermonkey/render_host.h"

#include "cef_runnable.h"
#include "cef_task.h"
#include "spidermonkey/browser_impl.h"
#include "spidermonkey/js_engine.h"
#include "spidermonkey/v8_context_impl.h"

namespace cefimpl {

namespace {

// One collection at a time is pending, however many contexts go before it runs
// (renderer thread only; reset when an engine starts, since a task that never
// ran leaves it set).
bool g_collection_posted = false;

void CollectReleasedDocuments() {
  g_collection_posted = false;
  if (JsEngine* engine = JsEngine::Current()) engine->CollectGarbage();
}

}  // namespace

RenderHost::RenderHost(CefRefPtr<CefApp> app, RenderHostClient* client)
    : app_(app), client_(client) {}

RenderHost::~RenderHost() { Shutdown(); }

bool RenderHost::Start(CefRefPtr<CefListValue> extra_info) {
  if (engine_) return true;
  // Deferred releases and timers run as tasks of the renderer thread.
  if (!CefCurrentlyOn(TID_RENDERER)) return false;
  std::unique_ptr<JsEngine> engine(new JsEngine);
  if (!engine->Start()) return false;
  g_collection_posted = false;
  engine_ = std::move(engine);
  engine_->set_uncaught_reporter(
      [this](V8ContextImpl* context, CefRefPtr<CefV8Exception> exception) {
        ReportConsole(context, true, exception->GetMessage().ToString(),
                      exception->GetScriptResourceName().ToString(),
                      exception->GetLineNumber());
        if (handler_ && context)
          handler_->OnUncaughtException(context->GetBrowser(), context->GetFrame(), context,
                                        exception);
      });
  engine_->set_console_reporter([this](V8ContextImpl* context, bool error,
                                       const std::string& message, const std::string& source,
                                       int line) {
    ReportConsole(context, error, message, source, line);
  });
  handler_ = app_ ? app_->GetRenderProcessHandler() : nullptr;
  if (handler_) {
    handler_->OnRenderThreadCreated(extra_info);
    handler_->OnWebKitInitialized();
  }
  return true;
}

bool RenderHost::IsRunning() const { return engine_ != nullptr; }

void RenderHost::Shutdown() {
  if (!engine_) return;
  while (!browsers_.empty()) DestroyBrowser(browsers_.begin()->first);
  engine_->Shutdown();
  engine_.reset();
  handler_ = nullptr;
}

void RenderHost::ShutDownProcess() { ShutDownEngineForProcess(); }

void RenderHost::ReportConsole(V8ContextImpl* context, bool error, const std::string& message,
                               const std::string& source, int line) {
  if (!client_) return;
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  client_->OnConsoleMessage(browser ? browser->GetIdentifier() : 0,
                            error ? RenderHostClient::CONSOLE_ERROR : RenderHostClient::CONSOLE_LOG,
                            message, source, line);
}

CefRefPtr<CefBrowser> RenderHost::CreateBrowser(int browser_id, bool is_popup) {
  if (!engine_ || browsers_.count(browser_id)) return nullptr;
  CefRefPtr<BrowserImpl> browser = new BrowserImpl(this, browser_id, is_popup);
  browsers_[browser_id] = browser;
  if (handler_) handler_->OnBrowserCreated(browser.get());
  return browser.get();
}

void RenderHost::DestroyBrowser(int browser_id) {
  auto it = browsers_.find(browser_id);
  if (it == browsers_.end()) return;
  CefRefPtr<BrowserImpl> browser = it->second;
  // A parent is always created before its children, so the first frame is a
  // root (the main frame); its tree goes with it, children first.
  while (!browser->frames().empty())
    DestroyFrameTree(browser.get(), browser->frames().front().get());
  browsers_.erase(browser_id);
  if (handler_) handler_->OnBrowserDestroyed(browser.get());
  browser->Detach();
  engine_->DrainDeferred();
}

CefRefPtr<CefBrowser> RenderHost::GetBrowser(int browser_id) const {
  auto it = browsers_.find(browser_id);
  return it == browsers_.end() ? nullptr : it->second.get();
}

FrameImpl* RenderHost::FindFrame(int browser_id, int64 frame_id) const {
  auto it = browsers_.find(browser_id);
  return it == browsers_.end() ? nullptr : it->second->Find(frame_id);
}

CefRefPtr<CefFrame> RenderHost::CreateFrame(int browser_id, int64 frame_id, int64 parent_id,
                                            const std::string& url, bool is_main,
                                            const std::string& name) {
  auto it = browsers_.find(browser_id);
  if (it == browsers_.end() || it->second->Find(frame_id)) return nullptr;
  BrowserImpl* browser = it->second.get();
  if (parent_id < 0) is_main = true;
  if (is_main) {
    if (browser->GetMainFrame()) return nullptr;
    parent_id = -1;
  } else if (!browser->Find(parent_id)) {
    return nullptr;
  }
  CefRefPtr<FrameImpl> frame = new FrameImpl(browser, frame_id, parent_id, url, is_main, name);
  browser->AddFrame(frame);
  return frame.get();
}

void RenderHost::DestroyFrame(int browser_id, int64 frame_id) {
  auto it = browsers_.find(browser_id);
  if (it == browsers_.end()) return;
  if (FrameImpl* frame = it->second->Find(frame_id)) DestroyFrameTree(it->second.get(), frame);
}

void RenderHost::DestroyFrameTree(BrowserImpl* browser, FrameImpl* frame) {
  CefRefPtr<FrameImpl> keep(frame);
  for (;;) {
    FrameImpl* child = nullptr;
    for (const CefRefPtr<FrameImpl>& candidate : browser->frames())
      if (!candidate->IsMain() && candidate->parent_id() == frame->GetIdentifier())
        child = candidate.get();
    if (!child) break;
    DestroyFrameTree(browser, child);
  }
  ReleaseFrameContext(browser, frame);
  frame->Invalidate();
  browser->RemoveFrame(frame->GetIdentifier());
}

void RenderHost::SetFrameURL(int browser_id, int64 frame_id, const std::string& url) {
  if (FrameImpl* frame = FindFrame(browser_id, frame_id)) frame->set_url(url);
}

CefRefPtr<CefV8Context> RenderHost::CreateContext(int browser_id, int64 frame_id) {
  FrameImpl* frame = FindFrame(browser_id, frame_id);
  if (!frame) return nullptr;
  BrowserImpl* browser = browsers_.at(browser_id).get();
  ReleaseFrameContext(browser, frame);
  CefRefPtr<V8ContextImpl> context = V8ContextImpl::Create(engine_.get(), browser, frame);
  if (!context) return nullptr;
  frame->set_context(context);
  // The new context is current while it is set up, as for a document's scripts.
  ContextScope scope(engine_.get(), context.get(), true);
  if (context_hook_) context_hook_(browser, frame, context.get());
  if (handler_) handler_->OnContextCreated(browser, frame, context.get());
  return context.get();
}

void RenderHost::ReleaseContext(int browser_id, int64 frame_id) {
  if (FrameImpl* frame = FindFrame(browser_id, frame_id))
    ReleaseFrameContext(browsers_.at(browser_id).get(), frame);
}

void RenderHost::ReleaseFrameContext(BrowserImpl* browser, FrameImpl* frame) {
  CefRefPtr<V8ContextImpl> context = frame->context();
  if (!context) return;
  if (handler_ && context->IsValid()) {
    ContextScope scope(engine_.get(), context.get(), true);
    handler_->OnContextReleased(browser, frame, context.get());
  }
  context->Invalidate();
  frame->set_context(nullptr);
  // A released document's realm (its global with the standard classes, some
  // tens of KB) waits otherwise for the engine's allocation threshold: a page
  // that navigates on would hold a hundred MB of old documents.
  if (!g_collection_posted) {
    g_collection_posted = true;
    CefPostTask(TID_RENDERER, NewCefRunnableFunction(&CollectReleasedDocuments));
  }
}

bool RenderHost::RunScript(int browser_id, int64 frame_id, const std::string& source,
                           const std::string& filename, int line) {
  return RunScript(browser_id, frame_id, CefString(source).ToString16(), filename, line);
}

bool RenderHost::RunScript(int browser_id, int64 frame_id, const std::u16string& source,
                           const std::string& filename, int line) {
  FrameImpl* frame = FindFrame(browser_id, frame_id);
  CefRefPtr<V8ContextImpl> context = frame ? frame->context() : nullptr;
  if (!context || !context->IsValid()) return false;
  ContextScope scope(engine_.get(), context.get(), true);
  JS::RootedValue result(engine_->cx());
  CefRefPtr<CefV8Exception> exception;
  if (context->Run(source, filename, line, &result, &exception)) return true;
  if (exception) engine_->ReportUncaught(context.get(), exception);
  return false;
}

bool RenderHost::DeliverMessage(int browser_id, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) {
  auto it = browsers_.find(browser_id);
  if (it == browsers_.end() || !handler_ || !message) return false;
  return handler_->OnProcessMessageReceived(it->second.get(), source, message);
}

void RenderHost::CollectGarbage() {
  if (engine_) engine_->CollectGarbage();
}

}  // namespace cefimpl

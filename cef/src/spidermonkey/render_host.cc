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
    : app_(app),
      client_(client),
      browsers_([this](BrowserImpl* browser, FrameImpl* frame) {
        ReleaseFrameContext(browser, frame);
      }) {}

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
  while (!browsers_.empty()) DestroyBrowser(browsers_.first());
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
  if (!engine_) return nullptr;
  CefRefPtr<BrowserImpl> browser = browsers_.Add(this, browser_id, is_popup);
  if (browser && handler_) handler_->OnBrowserCreated(browser.get());
  return browser.get();
}

void RenderHost::DestroyBrowser(int browser_id) {
  CefRefPtr<BrowserImpl> browser = browsers_.Remove(browser_id);
  if (!browser) return;
  if (handler_) handler_->OnBrowserDestroyed(browser.get());
  browser->Detach();
  engine_->DrainDeferred();
}

CefRefPtr<CefBrowser> RenderHost::GetBrowser(int browser_id) const {
  return browsers_.Get(browser_id);
}

FrameImpl* RenderHost::FindFrame(int browser_id, int64 frame_id) const {
  return browsers_.FindFrame(browser_id, frame_id);
}

CefRefPtr<CefFrame> RenderHost::CreateFrame(int browser_id, int64 frame_id, int64 parent_id,
                                            const std::string& url, bool is_main,
                                            const std::string& name) {
  return browsers_.AddFrame(browser_id, frame_id, parent_id, url, is_main, name);
}

void RenderHost::DestroyFrame(int browser_id, int64 frame_id) {
  browsers_.RemoveFrame(browser_id, frame_id);
}

void RenderHost::SetFrameURL(int browser_id, int64 frame_id, const std::string& url) {
  if (FrameImpl* frame = FindFrame(browser_id, frame_id)) frame->set_url(url);
}

CefRefPtr<CefV8Context> RenderHost::CreateContext(int browser_id, int64 frame_id) {
  FrameImpl* frame = FindFrame(browser_id, frame_id);
  if (!frame) return nullptr;
  BrowserImpl* browser = browsers_.Get(browser_id);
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
    ReleaseFrameContext(browsers_.Get(browser_id), frame);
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
  BrowserImpl* browser = browsers_.Get(browser_id);
  if (!browser || !handler_ || !message) return false;
  return handler_->OnProcessMessageReceived(browser, source, message);
}

void RenderHost::CollectGarbage() {
  if (engine_) engine_->CollectGarbage();
}

}  // namespace cefimpl

#include "spidermonkey/render_host.h"

#include "cef_runnable.h"
#include "cef_task.h"
#include "render/browser_impl.h"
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
    : RenderHostBase(app, client) {}

RenderHost::~RenderHost() { Shutdown(); }

JsEngine* RenderHost::engine() const { return static_cast<JsEngine*>(engine_base()); }

bool RenderHost::Start(CefRefPtr<CefListValue> extra_info) {
  if (IsRunning()) return true;
  // Deferred releases and timers run as tasks of the renderer thread.
  if (!CefCurrentlyOn(TID_RENDERER)) return false;
  std::unique_ptr<JsEngine> engine(new JsEngine);
  if (!engine->Start()) return false;
  g_collection_posted = false;
  engine->set_uncaught_reporter(
      [this](V8ContextImpl* context, CefRefPtr<CefV8Exception> exception) {
        ReportException(context, exception);
      });
  engine->set_console_reporter([this](V8ContextImpl* context, bool error,
                                      const std::string& message, const std::string& source,
                                      int line) {
    ReportConsole(context, error, message, source, line);
  });
  Attach(std::move(engine), extra_info);
  return true;
}

void RenderHost::ShutDownProcess() { ShutDownEngineForProcess(); }

CefRefPtr<CefV8Context> RenderHost::CreateContext(int browser_id, int64 frame_id) {
  FrameImpl* frame = FindFrame(browser_id, frame_id);
  if (!frame) return nullptr;
  BrowserImpl* browser = FindBrowser(browser_id);
  ReleaseFrameContext(browser, frame);
  CefRefPtr<V8ContextImpl> context = V8ContextImpl::Create(engine(), browser, frame);
  if (!context) return nullptr;
  frame->set_context(context.get());
  // The new context is current while it is set up, as for a document's scripts.
  ContextScope scope(engine(), context.get(), true);
  if (context_hook()) context_hook()(browser, frame, context.get());
  if (GetHandler()) GetHandler()->OnContextCreated(browser, frame, context.get());
  return context.get();
}

void RenderHost::ReleaseFrameContext(BrowserImpl* browser, FrameImpl* frame) {
  CefRefPtr<V8ContextImpl> context = frame->context<V8ContextImpl>();
  if (!context) return;
  if (GetHandler() && context->IsValid()) {
    ContextScope scope(engine(), context.get(), true);
    GetHandler()->OnContextReleased(browser, frame, context.get());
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

bool RenderHost::RunScript(int browser_id, int64 frame_id, const std::u16string& source,
                           const std::string& filename, int line) {
  FrameImpl* frame = FindFrame(browser_id, frame_id);
  CefRefPtr<V8ContextImpl> context = frame ? frame->context<V8ContextImpl>() : nullptr;
  if (!context || !context->IsValid()) return false;
  ContextScope scope(engine(), context.get(), true);
  JS::RootedValue result(engine()->cx());
  CefRefPtr<CefV8Exception> exception;
  if (context->Run(source, filename, line, &result, &exception)) return true;
  if (exception) engine()->ReportUncaught(context.get(), exception);
  return false;
}

}  // namespace cefimpl

/*
 * Ties frames to their JavaScriptCore contexts: starts the engine, gives a frame a context, runs
 * scripts in it and releases it. Start must succeed before CreateContext, which replaces the
 * frame's old context, fills a global of its own with page globals, and then calls the hook and
 * the application. Script failures from RunScript and from the engine's reporter both end in
 * ReportException of the base class. Teardown goes through ReleaseFrameContext, which the base
 * also reaches when frames or browsers go.
 */
#include "webkit/render/render_host.h"

#include "runtime/cef_task.h"
#include "webkit/render/browser_impl.h"
#include "webkit/render/jsc_engine.h"
#include "webkit/render/page_globals.h"
#include "webkit/render/v8_context_impl.h"

namespace runtime::webkit {

namespace {

// Makes `context` current for a callback, as for a document's scripts.
class Entered {
 public:
  // The destructor pops, so early returns keep the engine's context stack balanced.
  Entered(JscEngine* engine, V8ContextImpl* context) : engine_(engine) {
    engine_->Push(context, true);
  }
  ~Entered() { engine_->Pop(); }

 private:
  JscEngine* engine_;
};

}  // namespace

RenderHost::RenderHost(CefRefPtr<CefApp> app, RenderHostClient* client)
    : RenderHostBase(app, client) {}

// Shutdown has to run here: once the base destructor begins, ReleaseFrameContext no longer
// dispatches to this class.
RenderHost::~RenderHost() { Shutdown(); }

JscEngine* RenderHost::engine() const { return static_cast<JscEngine*>(engine_base()); }

bool RenderHost::Start(JSContextGroupRef group, CefRefPtr<CefListValue> extra_info) {
  if (IsRunning()) return true;
  // Deferred releases run as tasks of the renderer thread.
  if (!CefCurrentlyOn(TID_RENDERER)) return false;
  // Held locally until it has started, so a failed start leaves the host not running and Start can
  // be called again.
  std::unique_ptr<JscEngine> engine(new JscEngine);
  if (!engine->Start(group)) return false;
  // Set before Attach, whose application callbacks may already run code.
  engine->set_uncaught_reporter(
      [this](V8ContextImpl* context, CefRefPtr<CefV8Exception> exception) {
        ReportException(context, exception);
      });
  Attach(std::move(engine), extra_info);
  return true;
}

CefRefPtr<CefV8Context> RenderHost::CreateContext(int browser_id, int64 frame_id,
                                                  JSGlobalContextRef global) {
  FrameImpl* frame = FindFrame(browser_id, frame_id);
  if (!frame) return nullptr;
  BrowserImpl* browser = FindBrowser(browser_id);
  // The old document's release callback runs before the new context exists.
  ReleaseFrameContext(browser, frame);
  bool in_process = !global;
  JSGlobalContextRef own = in_process ? engine()->NewGlobal() : nullptr;
  CefRefPtr<V8ContextImpl> context =
      V8ContextImpl::Create(engine(), global ? global : own, browser, frame);
  // The context retained the global for itself, so the reference from NewGlobal is given back,
  // also when Create failed.
  if (own) JSGlobalContextRelease(own);
  if (!context) return nullptr;
  // Set before the callbacks below, so code they call finds the new context on the frame.
  frame->set_context(context.get());
  Entered entered(engine(), context.get());
  // A global of our own has no browser engine behind it to give it these.
  if (in_process) InstallPageGlobals(this, context.get());
  if (context_hook()) context_hook()(browser, frame, context.get());
  if (GetHandler()) GetHandler()->OnContextCreated(browser, frame, context.get());
  return context.get();
}

// Order matters: the application is told while the context is valid and entered, the rejection
// callback is replaced while ctx() is still set, and only then is the context invalidated. A frame
// without a context is left as it is.
void RenderHost::ReleaseFrameContext(BrowserImpl* browser, FrameImpl* frame) {
  // This reference keeps the context alive after the frame lets go of it.
  CefRefPtr<V8ContextImpl> context = frame->context<V8ContextImpl>();
  if (!context) return;
  if (GetHandler() && context->IsValid()) {
    Entered entered(engine(), context.get());
    GetHandler()->OnContextReleased(browser, frame, context.get());
  }
  ReleasePageGlobals(this, context.get());
  context->Invalidate();
  frame->set_context(nullptr);
}

bool RenderHost::RunScript(int browser_id, int64 frame_id, const std::u16string& source,
                           const std::string& filename, int line) {
  FrameImpl* frame = FindFrame(browser_id, frame_id);
  CefRefPtr<V8ContextImpl> context = frame ? frame->context<V8ContextImpl>() : nullptr;
  if (!context || !context->IsValid()) return false;
  CefRefPtr<CefV8Exception> exception;
  if (context->Run(CefString(source), filename, line, nullptr, &exception)) return true;
  // Run can fail without an exception, for instance when the script invalidated its own context.
  if (exception) ReportException(context.get(), exception);
  return false;
}

bool RenderHost::BeforeNavigation(int browser_id, int64 frame_id, CefRefPtr<CefRequest> request,
                                  cef_navigation_type_t type, bool is_redirect) {
  BrowserImpl* browser = FindBrowser(browser_id);
  FrameImpl* frame = FindFrame(browser_id, frame_id);
  // An unknown browser or frame, or no handler, lets the navigation go on.
  if (!browser || !frame || !GetHandler()) return false;
  return GetHandler()->OnBeforeNavigation(browser, frame, request, type, is_redirect);
}

}  // namespace runtime::webkit

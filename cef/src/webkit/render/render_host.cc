/*
 * Runs the render side of CEF on a JavaScriptCore engine, turning calls from its driver into
 * callbacks of the application's CefRenderProcessHandler. Start must succeed before browsers can
 * be created; frames then belong to browsers, and a frame holds at most one context at a time.
 * Browsers and frames are looked up by id in one table, and an unknown id gives null, false or no
 * action. Contexts are released while the engine and handler still exist, which fixes the order of
 * the teardown steps.
 */
#include "webkit/render/render_host.h"

#include "cef_task.h"
#include "spidermonkey/browser_impl.h"
#include "webkit/render/jsc_engine.h"
#include "webkit/render/page_globals.h"
#include "webkit/render/v8_context_impl.h"

namespace cefimpl {

namespace {

// Makes `context` current for a callback, as for a document's scripts.
class Entered {
 public:
  // The matching Pop comes from the destructor, so the context stays current for the whole
  // enclosing scope, including early returns.
  Entered(JscEngine* engine, V8ContextImpl* context) : engine_(engine) {
    engine_->Push(context, true);
  }
  ~Entered() { engine_->Pop(); }

 private:
  JscEngine* engine_;
};

}  // namespace

RenderHost::RenderHost(CefRefPtr<CefApp> app, RenderHostClient* client)
    : app_(app),
      client_(client),
      browsers_([this](BrowserImpl* browser, FrameImpl* frame) {
        // Lets the table hand frames back here, so their contexts are released with the handler
        // callback as in ReleaseContext.
        ReleaseFrameContext(browser, frame);
      }) {}

// Shuts down while all members are alive, because releasing contexts uses engine_ and handler_.
// After an explicit Shutdown this does nothing.
RenderHost::~RenderHost() { Shutdown(); }

bool RenderHost::Start(JSContextGroupRef group, CefRefPtr<CefListValue> extra_info) {
  if (engine_) return true;
  // Deferred releases run as tasks of the renderer thread.
  if (!CefCurrentlyOn(TID_RENDERER)) return false;
  // Held locally until it has started, so a failed Start leaves engine_ null and IsRunning false.
  std::unique_ptr<JscEngine> engine(new JscEngine);
  if (!engine->Start(group)) return false;
  engine_ = std::move(engine);
  engine_->set_uncaught_reporter(
      [this](V8ContextImpl* context, CefRefPtr<CefV8Exception> exception) {
        ReportException(context, exception);
      });
  handler_ = app_ ? app_->GetRenderProcessHandler() : nullptr;
  if (handler_) {
    handler_->OnRenderThreadCreated(extra_info);
    handler_->OnWebKitInitialized();
  }
  return true;
}

bool RenderHost::IsRunning() const { return engine_ != nullptr; }

// The loop takes first() afresh each time because DestroyBrowser removes that entry. The engine
// goes only afterwards, since releasing a valid context enters it, and the handler is dropped
// last.
void RenderHost::Shutdown() {
  if (!engine_) return;
  while (!browsers_.empty()) DestroyBrowser(browsers_.first());
  engine_->Shutdown();
  engine_.reset();
  handler_ = nullptr;
}

void RenderHost::ReportException(V8ContextImpl* context, CefRefPtr<CefV8Exception> exception) {
  // An exception without a context still reaches the client, under browser id 0, but not the
  // application's handler. `exception` must not be null.
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  if (client_)
    client_->OnConsoleMessage(browser ? browser->GetIdentifier() : 0,
                              RenderHostClient::CONSOLE_ERROR, exception->GetMessage().ToString(),
                              exception->GetScriptResourceName().ToString(),
                              exception->GetLineNumber());
  if (handler_ && context)
    handler_->OnUncaughtException(context->GetBrowser(), context->GetFrame(), context, exception);
}

CefRefPtr<CefBrowser> RenderHost::CreateBrowser(int browser_id, bool is_popup) {
  if (!engine_) return nullptr;
  CefRefPtr<BrowserImpl> browser = browsers_.Add(this, browser_id, is_popup);
  if (browser && handler_) handler_->OnBrowserCreated(browser.get());
  return browser.get();
}

void RenderHost::DestroyBrowser(int browser_id) {
  // This reference keeps the browser alive through the callback, though the table no longer lists
  // it.
  CefRefPtr<BrowserImpl> browser = browsers_.Remove(browser_id);
  if (!browser) return;
  if (handler_) handler_->OnBrowserDestroyed(browser.get());
  browser->Detach();
  // Carries out the queued releases now instead of leaving them to a later task.
  engine_->DrainDeferred();
}

CefRefPtr<CefBrowser> RenderHost::GetBrowser(int browser_id) const {
  return browsers_.Get(browser_id);
}

FrameImpl* RenderHost::FindFrame(int browser_id, int64 frame_id) const {
  return browsers_.FindFrame(browser_id, frame_id);
}

CefRefPtr<CefFrame> RenderHost::GetFrame(int browser_id, int64 frame_id) const {
  return FindFrame(browser_id, frame_id);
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

CefRefPtr<CefV8Context> RenderHost::CreateContext(int browser_id, int64 frame_id,
                                                  JSGlobalContextRef global) {
  FrameImpl* frame = FindFrame(browser_id, frame_id);
  if (!frame) return nullptr;
  BrowserImpl* browser = browsers_.Get(browser_id);
  // The old context goes first, so the handler sees OnContextReleased before OnContextCreated. If
  // creation fails below, the frame is left without a context.
  ReleaseFrameContext(browser, frame);
  bool in_process = !global;
  JSGlobalContextRef own = in_process ? engine_->NewGlobal() : nullptr;
  CefRefPtr<V8ContextImpl> context =
      V8ContextImpl::Create(engine_.get(), global ? global : own, browser, frame);
  // Drops the reference NewGlobal gave us, whether or not Create succeeded. A global passed in by
  // the caller is not released here.
  if (own) JSGlobalContextRelease(own);
  if (!context) return nullptr;
  // Set before the hook and handler run, so a RunScript call from either finds the new context.
  frame->set_context(context);
  Entered entered(engine_.get(), context.get());
  // A global of our own has no browser engine behind it to give it these.
  if (in_process) InstallPageGlobals(this, context.get());
  if (context_hook_) context_hook_(browser, frame, context.get());
  if (handler_) handler_->OnContextCreated(browser, frame, context.get());
  return context.get();
}

void RenderHost::ReleaseContext(int browser_id, int64 frame_id) {
  if (FrameImpl* frame = FindFrame(browser_id, frame_id))
    ReleaseFrameContext(browsers_.Get(browser_id), frame);
}

void RenderHost::ReleaseFrameContext(BrowserImpl* browser, FrameImpl* frame) {
  // Our own reference keeps the context alive after the frame lets go of it below.
  CefRefPtr<V8ContextImpl> context = frame->context();
  if (!context) return;
  // A context that is already invalid is detached without a callback. Otherwise the callback runs
  // first, while the context can still be used, and Invalidate follows once it is no longer
  // entered.
  if (handler_ && context->IsValid()) {
    Entered entered(engine_.get(), context.get());
    handler_->OnContextReleased(browser, frame, context.get());
  }
  context->Invalidate();
  frame->set_context(nullptr);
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
  CefRefPtr<CefV8Exception> exception;
  // A failure that yields no exception returns false without any report.
  if (context->Run(CefString(source), filename, line, nullptr, &exception)) return true;
  if (exception) ReportException(context.get(), exception);
  return false;
}

bool RenderHost::DeliverMessage(int browser_id, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) {
  BrowserImpl* browser = browsers_.Get(browser_id);
  // False can also mean that the handler declined the message; callers cannot tell the two apart.
  if (!browser || !handler_ || !message) return false;
  return handler_->OnProcessMessageReceived(browser, source, message);
}

bool RenderHost::BeforeNavigation(int browser_id, int64 frame_id, CefRefPtr<CefRequest> request,
                                  cef_navigation_type_t type, bool is_redirect) {
  BrowserImpl* browser = browsers_.Get(browser_id);
  FrameImpl* frame = FindFrame(browser_id, frame_id);
  // False lets the navigation proceed, so an unknown frame or an absent handler never cancels one.
  if (!browser || !frame || !handler_) return false;
  return handler_->OnBeforeNavigation(browser, frame, request, type, is_redirect);
}

void RenderHost::CollectGarbage() {
  if (engine_) engine_->CollectGarbage();
}

}  // namespace cefimpl

/*
 * Keeps the engine-independent half of a render host: the application's handler, the table of
 * browsers and frames, and the output path to the client. Attach takes over a started engine and
 * makes the host count as running; Shutdown reverses this, browsers first and engine last. When
 * the table drops a frame, it calls back into the virtual ReleaseFrameContext, so the derived
 * class does the engine-specific release. Lookups by identifier that find nothing turn the request
 * into a no-op, null or false.
 */
#include "webkit/render/render_host_base.h"

#include "webkit/render/browser_impl.h"
#include "webkit/render/engine_base.h"

namespace runtime::webkit {

// The table gets a callback instead of the host's type. The virtual call is resolved when a frame
// is released, not here, so it reaches the derived class.
RenderHostBase::RenderHostBase(CefRefPtr<CefApp> app, RenderHostClient* client)
    : app_(app), client_(client), browsers_([this](BrowserImpl* browser, FrameImpl* frame) {
        ReleaseFrameContext(browser, frame);
      }) {}

RenderHostBase::~RenderHostBase() {}

void RenderHostBase::Attach(std::unique_ptr<EngineBase> engine,
                            CefRefPtr<CefListValue> extra_info) {
  // Stored before the handler is called, so IsRunning() is already true and CreateBrowser works
  // inside these callbacks.
  engine_ = std::move(engine);
  handler_ = app_ ? app_->GetRenderProcessHandler() : nullptr;
  if (handler_) {
    handler_->OnRenderThreadCreated(extra_info);
    handler_->OnWebKitInitialized();
  }
}

void RenderHostBase::Shutdown() {
  // Makes a second call harmless, such as an explicit Shutdown followed by the destructor's. The
  // loop below asks for the first browser anew each time, because DestroyBrowser changes the
  // table.
  if (!engine_) return;
  while (!browsers_.empty()) DestroyBrowser(browsers_.first());
  // Comes after the browsers, since releasing their contexts still needs a running engine.
  engine_->Shutdown();
  engine_.reset();
  // Dropped last, so the handler still hears about each context and browser destroyed above.
  handler_ = nullptr;
}

void RenderHostBase::ReportConsole(CefV8Context* context, bool error, const std::string& message,
                                   const std::string& source, int line) {
  if (!client_) return;
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  client_->OnConsoleMessage(browser ? browser->GetIdentifier() : 0,
                            error ? RenderHostClient::CONSOLE_ERROR : RenderHostClient::CONSOLE_LOG,
                            message, source, line);
}

// `exception` must not be null. Without a context the console line carries browser 0 and the
// application's handler is not called.
void RenderHostBase::ReportException(CefV8Context* context, CefRefPtr<CefV8Exception> exception) {
  ReportConsole(context, true, exception->GetMessage().ToString(),
                exception->GetScriptResourceName().ToString(), exception->GetLineNumber());
  if (handler_ && context)
    handler_->OnUncaughtException(context->GetBrowser(), context->GetFrame(), context, exception);
}

CefRefPtr<CefBrowser> RenderHostBase::CreateBrowser(int browser_id, bool is_popup) {
  if (!engine_) return nullptr;
  CefRefPtr<BrowserImpl> browser = browsers_.Add(this, browser_id, is_popup);
  // The handler hears only of a browser that was really added; a refused identifier gives null
  // without a callback.
  if (browser && handler_) handler_->OnBrowserCreated(browser.get());
  return browser.get();
}

// The local reference keeps the browser usable in OnBrowserDestroyed after the table has let it
// go. Detach follows that callback, and the deferred releases are drained last, when the browser's
// contexts have been given up.
void RenderHostBase::DestroyBrowser(int browser_id) {
  CefRefPtr<BrowserImpl> browser = browsers_.Remove(browser_id);
  if (!browser) return;
  if (handler_) handler_->OnBrowserDestroyed(browser.get());
  browser->Detach();
  engine_->DrainDeferred();
}

CefRefPtr<CefBrowser> RenderHostBase::GetBrowser(int browser_id) const {
  return browsers_.Get(browser_id);
}

BrowserImpl* RenderHostBase::FindBrowser(int browser_id) const { return browsers_.Get(browser_id); }

FrameImpl* RenderHostBase::FindFrame(int browser_id, int64 frame_id) const {
  return browsers_.FindFrame(browser_id, frame_id);
}

CefRefPtr<CefFrame> RenderHostBase::CreateFrame(int browser_id, int64 frame_id, int64 parent_id,
                                                const std::string& url, bool is_main,
                                                const std::string& name) {
  return browsers_.AddFrame(browser_id, frame_id, parent_id, url, is_main, name);
}

CefRefPtr<CefFrame> RenderHostBase::GetFrame(int browser_id, int64 frame_id) const {
  return FindFrame(browser_id, frame_id);
}

void RenderHostBase::DestroyFrame(int browser_id, int64 frame_id) {
  browsers_.RemoveFrame(browser_id, frame_id);
}

void RenderHostBase::SetFrameURL(int browser_id, int64 frame_id, const std::string& url) {
  if (FrameImpl* frame = FindFrame(browser_id, frame_id)) frame->set_url(url);
}

// Ends the frame's document but keeps the frame itself, so it can be given a new context later.
void RenderHostBase::ReleaseContext(int browser_id, int64 frame_id) {
  if (FrameImpl* frame = FindFrame(browser_id, frame_id))
    ReleaseFrameContext(browsers_.Get(browser_id), frame);
}

// Converts UTF-8 source to UTF-16 and passes it to the virtual overload, so a derived class
// implements just that one.
bool RenderHostBase::RunScript(int browser_id, int64 frame_id, const std::string& source,
                               const std::string& filename, int line) {
  return RunScript(browser_id, frame_id, CefString(source).ToString16(), filename, line);
}

bool RenderHostBase::DeliverMessage(int browser_id, CefProcessId source,
                                    CefRefPtr<CefProcessMessage> message) {
  BrowserImpl* browser = browsers_.Get(browser_id);
  // False also covers a null message.
  if (!browser || !handler_ || !message) return false;
  return handler_->OnProcessMessageReceived(browser, source, message);
}

void RenderHostBase::CollectGarbage() {
  if (engine_) engine_->CollectGarbage();
}

}  // namespace runtime::webkit

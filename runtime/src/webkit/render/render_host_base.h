// What every engine port's RenderHost keeps the same way: the application's
// render-process handler, the browsers and frames its driver announces, the
// client that output goes to, and the running engine. The port starts the
// engine, makes and releases documents' contexts and runs scripts.
//
// One render host exists at a time in a process, on the thread bound as
// TID_RENDERER; every call is made on that thread.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_RENDER_HOST_BASE_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_RENDER_HOST_BASE_H_

#include <functional>
#include <memory>
#include <string>

#include "runtime/cef_app.h"
#include "runtime/cef_browser.h"
#include "runtime/cef_frame.h"
#include "runtime/cef_process_message.h"
#include "runtime/cef_render_process_handler.h"
#include "runtime/cef_v8.h"
#include "webkit/render/browser_table.h"
#include "webkit/render/render_host_client.h"

namespace runtime::webkit {

class EngineBase;

class RenderHostBase {
 public:
  // Runs on a new context before the application's OnContextCreated, so the
  // driver can add globals of its own (location, for one).
  typedef std::function<void(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>)>
      ContextHook;

  RenderHostBase(const RenderHostBase&) = delete;
  RenderHostBase& operator=(const RenderHostBase&) = delete;

  bool IsRunning() const { return engine_ != nullptr; }
  // Ordered end: every browser destroyed (contexts released first), pending
  // releases done, the engine stopped. Idempotent.
  void Shutdown();

  // The application's render-process handler, or null.
  CefRefPtr<CefRenderProcessHandler> GetHandler() const { return handler_; }
  void SetContextHook(ContextHook hook) { context_hook_ = std::move(hook); }
  RenderHostClient* client() const { return client_; }

  // A new browser with the given identifier; fires OnBrowserCreated. Null when
  // the identifier is taken or the engine does not run.
  CefRefPtr<CefBrowser> CreateBrowser(int browser_id, bool is_popup = false);
  // Destroys the browser: its frames' contexts are released (children first),
  // its frames become invalid, then OnBrowserDestroyed fires.
  void DestroyBrowser(int browser_id);
  CefRefPtr<CefBrowser> GetBrowser(int browser_id) const;

  // A frame of a browser, without a context yet. `parent_id` < 0 (or is_main)
  // makes the main frame. Null when the browser is unknown, the identifier is
  // taken, or the parent is unknown.
  CefRefPtr<CefFrame> CreateFrame(int browser_id, int64 frame_id, int64 parent_id,
                                  const std::string& url, bool is_main,
                                  const std::string& name = std::string());
  CefRefPtr<CefFrame> GetFrame(int browser_id, int64 frame_id) const;
  // Removes a frame and its children, releasing their contexts.
  void DestroyFrame(int browser_id, int64 frame_id);
  // The frame's URL follows navigation.
  void SetFrameURL(int browser_id, int64 frame_id, const std::string& url);
  // Fires OnContextReleased and invalidates the frame's context (its timers go).
  void ReleaseContext(int browser_id, int64 frame_id);

  // Runs a script in the frame's context. An uncaught exception goes to the
  // console with its position (`filename`, lines counted from `line`) and
  // OnUncaughtException. Returns whether the script completed.
  virtual bool RunScript(int browser_id, int64 frame_id, const std::u16string& source,
                         const std::string& filename, int line = 1) = 0;
  bool RunScript(int browser_id, int64 frame_id, const std::string& source,
                 const std::string& filename, int line = 1);

  // Hands an incoming message to OnProcessMessageReceived; returns its result
  // (false for an unknown browser or without a handler).
  bool DeliverMessage(int browser_id, CefProcessId source, CefRefPtr<CefProcessMessage> message);

  // Reports an uncaught exception of `context` (null when it has none): to
  // the console as an error, then to OnUncaughtException.
  void ReportException(CefV8Context* context, CefRefPtr<CefV8Exception> exception);

  // A full garbage collection, then the releases it made possible (handlers of
  // collected functions).
  void CollectGarbage();

 protected:
  // `app` may be null (no callbacks); `client` must outlive the host.
  RenderHostBase(CefRefPtr<CefApp> app, RenderHostClient* client);
  // The port's destructor runs Shutdown, while releasing a context still
  // reaches the port.
  virtual ~RenderHostBase();

  // Takes the started engine and tells the application:
  // OnRenderThreadCreated(extra_info), then OnWebKitInitialized.
  void Attach(std::unique_ptr<EngineBase> engine, CefRefPtr<CefListValue> extra_info);
  EngineBase* engine_base() const { return engine_.get(); }
  const ContextHook& context_hook() const { return context_hook_; }

  BrowserImpl* FindBrowser(int browser_id) const;
  FrameImpl* FindFrame(int browser_id, int64 frame_id) const;
  // Tells the application that the frame's document goes, then invalidates
  // its context and takes it off the frame.
  virtual void ReleaseFrameContext(BrowserImpl* browser, FrameImpl* frame) = 0;

  // A console line for `context`'s browser (0 without one).
  void ReportConsole(CefV8Context* context, bool error, const std::string& message,
                     const std::string& source, int line);

 private:
  CefRefPtr<CefApp> app_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  RenderHostClient* client_;
  ContextHook context_hook_;
  std::unique_ptr<EngineBase> engine_;
  BrowserTable browsers_;
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_RENDER_HOST_BASE_H_

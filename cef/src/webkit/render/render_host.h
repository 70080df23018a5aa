// The render side on JavaScriptCore, driven by the WebKit web process
// extension (over WebKit's frames) or by the in-process test kit.
//
// One RenderHost runs at a time in a process, on the thread bound as
// TID_RENDERER. It starts the engine, keeps the browsers and frames its driver
// announces, gives each new document of a frame a context (the frame's own
// global in a web process, a fresh global in process), runs scripts, routes
// process messages and reports console output and uncaught exceptions.
#ifndef ZENNO_CEF_SRC_WEBKIT_RENDER_RENDER_HOST_H_
#define ZENNO_CEF_SRC_WEBKIT_RENDER_RENDER_HOST_H_

#include <JavaScriptCore/JavaScript.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cef_app.h"
#include "cef_browser.h"
#include "cef_frame.h"
#include "cef_process_message.h"
#include "cef_render_process_handler.h"
#include "cef_request.h"
#include "cef_v8.h"
#include "spidermonkey/browser_table.h"

namespace cefwk {
class JscEngine;
class V8ContextImpl;
}  // namespace cefwk

// In the namespace of the SpiderMonkey port's RenderHost, whose browser and
// frame records (spidermonkey/browser_impl.h) this port shares.
namespace cefimpl {

class BrowserImpl;
class FrameImpl;
using cefwk::JscEngine;
using cefwk::V8ContextImpl;

// What the render side hands back to its driver, on the renderer thread.
class RenderHostClient {
 public:
  enum ConsoleLevel { CONSOLE_LOG, CONSOLE_ERROR };
  virtual ~RenderHostClient() {}
  virtual bool OnSendProcessMessage(int browser_id, CefProcessId target,
                                    CefRefPtr<CefProcessMessage> message) = 0;
  // console output of the in-process runtime, and uncaught exceptions of
  // native calls ("Uncaught Error: boom" with its position).
  virtual void OnConsoleMessage(int browser_id, ConsoleLevel level, const std::string& message,
                                const std::string& source, int line) = 0;
  // CefFrame::LoadURL, and CefBrowser::Reload (`url` empty).
  virtual void OnLoadURL(int browser_id, int64 frame_id, const std::string& url) = 0;
};

class RenderHost {
 public:
  // Runs on a new context before the application's OnContextCreated.
  typedef std::function<void(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                             CefRefPtr<CefV8Context>)>
      ContextHook;

  RenderHost(CefRefPtr<CefApp> app, RenderHostClient* client);
  ~RenderHost();
  RenderHost(const RenderHost&) = delete;
  RenderHost& operator=(const RenderHost&) = delete;

  // Starts the engine on TID_RENDERER (in `group`, or a private one) and
  // calls OnRenderThreadCreated and OnWebKitInitialized.
  bool Start(JSContextGroupRef group = nullptr, CefRefPtr<CefListValue> extra_info = nullptr);
  bool IsRunning() const;
  // Every browser destroyed (contexts released first), then the engine stopped.
  void Shutdown();

  CefRefPtr<CefRenderProcessHandler> GetHandler() const { return handler_; }
  void SetContextHook(ContextHook hook) { context_hook_ = std::move(hook); }
  JscEngine* engine() const { return engine_.get(); }
  RenderHostClient* client() const { return client_; }

  CefRefPtr<CefBrowser> CreateBrowser(int browser_id, bool is_popup = false);
  void DestroyBrowser(int browser_id);
  CefRefPtr<CefBrowser> GetBrowser(int browser_id) const;
  CefRefPtr<CefFrame> CreateFrame(int browser_id, int64 frame_id, int64 parent_id,
                                  const std::string& url, bool is_main,
                                  const std::string& name = std::string());
  CefRefPtr<CefFrame> GetFrame(int browser_id, int64 frame_id) const;
  void DestroyFrame(int browser_id, int64 frame_id);
  void SetFrameURL(int browser_id, int64 frame_id, const std::string& url);

  // A new document context for the frame on `global` (null: a new global):
  // releases the old one, runs the hook, then OnContextCreated.
  CefRefPtr<CefV8Context> CreateContext(int browser_id, int64 frame_id,
                                        JSGlobalContextRef global = nullptr);
  void ReleaseContext(int browser_id, int64 frame_id);

  // Runs a script in the frame's context; an uncaught exception is reported.
  bool RunScript(int browser_id, int64 frame_id, const std::u16string& source,
                 const std::string& filename, int line = 1);
  bool RunScript(int browser_id, int64 frame_id, const std::string& source,
                 const std::string& filename, int line = 1);

  bool DeliverMessage(int browser_id, CefProcessId source, CefRefPtr<CefProcessMessage> message);
  // OnBeforeNavigation of the application; true cancels the navigation.
  bool BeforeNavigation(int browser_id, int64 frame_id, CefRefPtr<CefRequest> request,
                        cef_navigation_type_t type, bool is_redirect);
  // Reports an uncaught exception of `context` as the engine does.
  void ReportException(V8ContextImpl* context, CefRefPtr<CefV8Exception> exception);

  void CollectGarbage();

 private:
  FrameImpl* FindFrame(int browser_id, int64 frame_id) const;
  void ReleaseFrameContext(BrowserImpl* browser, FrameImpl* frame);

  CefRefPtr<CefApp> app_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  RenderHostClient* client_;
  ContextHook context_hook_;
  std::unique_ptr<JscEngine> engine_;
  BrowserTable browsers_;
};

}  // namespace cefimpl

#endif  // ZENNO_CEF_SRC_WEBKIT_RENDER_RENDER_HOST_H_

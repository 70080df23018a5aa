// The render side of the runtime, driven by a render process (over IPC) or by
// the test kit (in process).
//
// One RenderHost exists at a time in a process, on the thread bound as
// TID_RENDERER; every call is made on that thread. It starts the JavaScript
// engine, keeps the browsers and frames the browser process announces, gives
// each new document of a frame a new context, runs scripts, routes process
// messages both ways and reports console output. Shutdown (also run by the
// destructor) releases every context, destroys every browser and stops the
// engine, in that order, before the process ends.
#ifndef ZENNO_CEF_SRC_SPIDERMONKEY_RENDER_HOST_H_
#define ZENNO_CEF_SRC_SPIDERMONKEY_RENDER_HOST_H_

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cef_app.h"
#include "cef_browser.h"
#include "cef_frame.h"
#include "cef_process_message.h"
#include "cef_render_process_handler.h"
#include "cef_v8.h"
#include "spidermonkey/browser_table.h"

namespace cefimpl {

class BrowserImpl;
class FrameImpl;
class JsEngine;
class V8ContextImpl;

// What the render side hands back to whoever drives it. Every call comes on
// the renderer thread. The defaults drop everything.
class RenderHostClient {
 public:
  enum ConsoleLevel { CONSOLE_LOG, CONSOLE_ERROR };

  virtual ~RenderHostClient() {}

  // A message that page code sent with SendProcessMessage. Returns whether it
  // was handed on.
  virtual bool OnSendProcessMessage(int browser_id, CefProcessId target,
                                    CefRefPtr<CefProcessMessage> message) {
    (void)browser_id;
    (void)target;
    (void)message;
    return false;
  }

  // A console line: console.log (CONSOLE_LOG), console.error or an uncaught
  // exception (CONSOLE_ERROR). For an exception, `message` is its text
  // ("Uncaught Error: boom") and `source`/`line` its position; otherwise they
  // give the calling script's position when known.
  virtual void OnConsoleMessage(int browser_id, ConsoleLevel level, const std::string& message,
                                const std::string& source, int line) {
    (void)browser_id;
    (void)level;
    (void)message;
    (void)source;
    (void)line;
  }

  // CefFrame::LoadURL, and CefBrowser::Reload (`url` empty). Navigation belongs
  // to whoever loads documents.
  virtual void OnLoadURL(int browser_id, int64 frame_id, const std::string& url) {
    (void)browser_id;
    (void)frame_id;
    (void)url;
  }
};

class RenderHost {
 public:
  // Runs on a new context before the application's OnContextCreated, so the
  // driver can add globals of its own (location, for one).
  typedef std::function<void(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                             CefRefPtr<CefV8Context>)>
      ContextHook;

  // `app` may be null (no callbacks); `client` must outlive the host.
  RenderHost(CefRefPtr<CefApp> app, RenderHostClient* client);
  ~RenderHost();
  RenderHost(const RenderHost&) = delete;
  RenderHost& operator=(const RenderHost&) = delete;

  // Starts the engine on the calling thread (which must be TID_RENDERER) and
  // calls OnRenderThreadCreated(extra_info) and OnWebKitInitialized. Returns
  // false when the engine cannot start or another host is running.
  bool Start(CefRefPtr<CefListValue> extra_info = nullptr);
  bool IsRunning() const;

  // Ordered end: every browser destroyed (contexts released first), pending
  // releases done, the engine stopped. Idempotent.
  void Shutdown();

  // The last step of a render process, after Shutdown: ends the engine
  // library itself. No RenderHost can start afterwards. Also done at exit.
  static void ShutDownProcess();

  // The application's render-process handler, or null.
  CefRefPtr<CefRenderProcessHandler> GetHandler() const { return handler_; }
  void SetContextHook(ContextHook hook) { context_hook_ = std::move(hook); }

  // A new browser with the given identifier; fires OnBrowserCreated. Null when
  // the identifier is taken.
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
  // Removes a frame and its children, releasing their contexts.
  void DestroyFrame(int browser_id, int64 frame_id);
  // The frame's URL follows navigation.
  void SetFrameURL(int browser_id, int64 frame_id, const std::string& url);

  // A new document context for the frame: releases the old one (if any), makes
  // the new one, runs the context hook and then OnContextCreated. Null when the
  // frame is unknown.
  CefRefPtr<CefV8Context> CreateContext(int browser_id, int64 frame_id);
  // Fires OnContextReleased and invalidates the frame's context (its timers go).
  void ReleaseContext(int browser_id, int64 frame_id);

  // Runs a script in the frame's context. An uncaught exception goes to the
  // console with its position (`filename`, lines counted from `line`) and
  // OnUncaughtException. Returns whether the script completed.
  bool RunScript(int browser_id, int64 frame_id, const std::string& source,
                 const std::string& filename, int line = 1);
  bool RunScript(int browser_id, int64 frame_id, const std::u16string& source,
                 const std::string& filename, int line = 1);

  // Hands an incoming message to OnProcessMessageReceived; returns its result
  // (false for an unknown browser or without a handler).
  bool DeliverMessage(int browser_id, CefProcessId source,
                      CefRefPtr<CefProcessMessage> message);

  // A full garbage collection, then the releases it made possible (handlers of
  // collected functions).
  void CollectGarbage();

  RenderHostClient* client() const { return client_; }

 private:
  FrameImpl* FindFrame(int browser_id, int64 frame_id) const;
  void ReleaseFrameContext(BrowserImpl* browser, FrameImpl* frame);
  void ReportConsole(V8ContextImpl* context, bool error, const std::string& message,
                     const std::string& source, int line);

  CefRefPtr<CefApp> app_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  RenderHostClient* client_;
  ContextHook context_hook_;
  std::unique_ptr<JsEngine> engine_;
  BrowserTable browsers_;
};

}  // namespace cefimpl

#endif  // ZENNO_CEF_SRC_SPIDERMONKEY_RENDER_HOST_H_

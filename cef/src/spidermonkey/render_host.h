// The render side of the runtime on SpiderMonkey, driven by a render process
// (over IPC) or by the test kit (in process).
//
// One RenderHost exists at a time in a process, on the thread bound as
// TID_RENDERER; every call is made on that thread. It starts the JavaScript
// engine, keeps the browsers and frames the browser process announces
// (render/render_host_base.h), gives each new document of a frame a new
// context, runs scripts, routes process messages both ways and reports
// console output. Shutdown (also run by the destructor) releases every
// context, destroys every browser and stops the engine, in that order, before
// the process ends.
#ifndef ZENNO_CEF_SRC_SPIDERMONKEY_RENDER_HOST_H_
#define ZENNO_CEF_SRC_SPIDERMONKEY_RENDER_HOST_H_

#include <string>

#include "render/render_host_base.h"

namespace cefimpl {

class JsEngine;
class V8ContextImpl;

class RenderHost : public RenderHostBase {
 public:
  // `app` may be null (no callbacks); `client` must outlive the host.
  RenderHost(CefRefPtr<CefApp> app, RenderHostClient* client);
  ~RenderHost() override;

  // Starts the engine on the calling thread (which must be TID_RENDERER) and
  // calls OnRenderThreadCreated(extra_info) and OnWebKitInitialized. Returns
  // false when the engine cannot start or another host is running.
  bool Start(CefRefPtr<CefListValue> extra_info = nullptr);

  // The last step of a render process, after Shutdown: ends the engine
  // library itself. No RenderHost can start afterwards. Also done at exit.
  static void ShutDownProcess();

  // A new document context for the frame: releases the old one (if any), makes
  // the new one, runs the context hook and then OnContextCreated. Null when the
  // frame is unknown.
  CefRefPtr<CefV8Context> CreateContext(int browser_id, int64 frame_id);

  using RenderHostBase::RunScript;
  bool RunScript(int browser_id, int64 frame_id, const std::u16string& source,
                 const std::string& filename, int line = 1) override;

 private:
  JsEngine* engine() const;
  void ReleaseFrameContext(BrowserImpl* browser, FrameImpl* frame) override;
};

}  // namespace cefimpl

#endif  // ZENNO_CEF_SRC_SPIDERMONKEY_RENDER_HOST_H_

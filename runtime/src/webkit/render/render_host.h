// The render side on JavaScriptCore, driven by the WebKit web process
// extension (over WebKit's frames) or by the in-process test kit.
//
// One RenderHost runs at a time in a process, on the thread bound as
// TID_RENDERER. It starts the engine, keeps the browsers and frames its driver
// announces (render/render_host_base.h), gives each new document of a frame a
// context (the frame's own global in a web process, a fresh global in
// process), runs scripts, routes process messages and reports console output
// and uncaught exceptions.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_RENDER_HOST_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_RENDER_HOST_H_

#include <JavaScriptCore/JavaScript.h>

#include <string>

#include "runtime/cef_request.h"
#include "webkit/render/render_host_base.h"

namespace runtime::webkit {
class JscEngine;
class V8ContextImpl;

class RenderHost : public RenderHostBase {
 public:
  RenderHost(CefRefPtr<CefApp> app, RenderHostClient* client);
  ~RenderHost() override;

  // Starts the engine on TID_RENDERER (in `group`, or a private one) and
  // calls OnRenderThreadCreated and OnWebKitInitialized.
  bool Start(JSContextGroupRef group = nullptr, CefRefPtr<CefListValue> extra_info = nullptr);

  JscEngine* engine() const;

  // A new document context for the frame on `global` (null: a new global):
  // releases the old one, runs the hook, then OnContextCreated.
  CefRefPtr<CefV8Context> CreateContext(int browser_id, int64 frame_id,
                                        JSGlobalContextRef global = nullptr);

  using RenderHostBase::RunScript;
  bool RunScript(int browser_id, int64 frame_id, const std::u16string& source,
                 const std::string& filename, int line = 1) override;

  // OnBeforeNavigation of the application; true cancels the navigation.
  bool BeforeNavigation(int browser_id, int64 frame_id, CefRefPtr<CefRequest> request,
                        cef_navigation_type_t type, bool is_redirect);

 private:
  void ReleaseFrameContext(BrowserImpl* browser, FrameImpl* frame) override;
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_RENDER_HOST_H_

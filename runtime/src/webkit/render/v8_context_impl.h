// CefV8Context on JavaScriptCore: the global object of one frame's document.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_V8_CONTEXT_IMPL_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_V8_CONTEXT_IMPL_H_

#include <JavaScriptCore/JavaScript.h>

#include <string>

#include "runtime/cef_browser.h"
#include "runtime/cef_frame.h"
#include "runtime/cef_v8.h"
#include "webkit/render/jsc_engine.h"

namespace runtime::webkit {

class V8ContextImpl : public CefV8Context, public EngineOwned {
 public:
  // A context for `global` (retained until the context is invalidated).
  static CefRefPtr<V8ContextImpl> Create(JscEngine* engine, JSGlobalContextRef global,
                                         CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
  // The live context whose global is `ctx`'s, or null.
  static V8ContextImpl* FromJS(JSContextRef ctx);

  int AddRef() override { return refct_.AddRef(); }
  int Release() override;
  int GetRefCt() override { return refct_.GetRefCt(); }

  bool IsValid() override { return valid_ && engine_ && engine_->OnThread(); }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefFrame> GetFrame() override { return frame_; }
  CefRefPtr<CefV8Value> GetGlobal() override;
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override;
  bool Eval(const CefString& code, CefRefPtr<CefV8Value>& retval,
            CefRefPtr<CefV8Exception>& exception) override;

  // The document is gone: the context stops working and lets go of its global.
  void Invalidate();

  // Runs `source` as a script of this context (entered for the run). On
  // failure returns false with the exception (when one was thrown).
  bool Run(const CefString& source, const std::string& url, int line, JSValueRef* result,
           CefRefPtr<CefV8Exception>* exception);

  JscEngine* engine() const { return engine_; }
  JSGlobalContextRef ctx() const { return valid_ ? ctx_ : nullptr; }
  JSObjectRef global_object() const { return valid_ ? JSContextGetGlobalObject(ctx_) : nullptr; }
  // Function.prototype of this realm, for the native functions made here.
  JSObjectRef function_prototype();
  // Whether the runtime gave this global its page globals (one of its own).
  bool has_page_globals() const { return page_globals_; }
  void set_has_page_globals() { page_globals_ = true; }

 private:
  V8ContextImpl(JscEngine* engine, JSGlobalContextRef global, CefRefPtr<CefBrowser> browser,
                CefRefPtr<CefFrame> frame);
  ~V8ContextImpl() override;

  JscEngine* engine_;
  JSGlobalContextRef ctx_;
  JSObjectRef function_prototype_ = nullptr;  // protected while set
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  bool valid_ = true;
  bool page_globals_ = false;
  CefRefCount refct_;
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_V8_CONTEXT_IMPL_H_

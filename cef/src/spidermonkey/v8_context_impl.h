// CefV8Context on the engine: one global object (realm) of one frame.
#ifndef ZENNO_CEF_SRC_SPIDERMONKEY_V8_CONTEXT_IMPL_H_
#define ZENNO_CEF_SRC_SPIDERMONKEY_V8_CONTEXT_IMPL_H_

#include <jsapi.h>

#include <map>
#include <string>

#include "cef_browser.h"
#include "cef_frame.h"
#include "cef_v8.h"
#include "spidermonkey/js_engine.h"

namespace cefimpl {

class V8ContextImpl : public CefV8Context, public EngineRooted, public EngineOwned {
 public:
  // A new context with a new global object carrying the window globals.
  static CefRefPtr<V8ContextImpl> Create(JsEngine* engine, CefRefPtr<CefBrowser> browser,
                                         CefRefPtr<CefFrame> frame);
  // The context whose global is the current realm's, or null.
  static V8ContextImpl* FromRealm(JS::Realm* realm);
  static V8ContextImpl* FromGlobal(JSObject* global);

  int AddRef() override { return refct_.AddRef(); }
  int Release() override;
  int GetRefCt() override { return refct_.GetRefCt(); }

  // Holders on the engine thread (value wrappers, the context stack) count
  // without atomics: they are many and short-lived. The context goes once
  // both counts are zero.
  void AddEngineRef() { ++engine_refs_; }
  void ReleaseEngineRef();
  void Destroy() override;

  bool IsValid() override { return valid_ && engine_ && engine_->OnThread(); }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefFrame> GetFrame() override { return frame_; }
  CefRefPtr<CefV8Value> GetGlobal() override;
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override;
  bool Eval(const CefString& code, CefRefPtr<CefV8Value>& retval,
            CefRefPtr<CefV8Exception>& exception) override;

  // Invalidates the context: its timers stop, its global is no longer held.
  void Invalidate();
  void ResetRoot() override;

  // Runs `source` (UTF-16) as a script of this context. On failure returns
  // false and, when an exception was thrown, `exception`.
  bool Run(const std::u16string& source, const std::string& filename, int line,
           JS::MutableHandleValue result, CefRefPtr<CefV8Exception>* exception);

  // One shared wrapper of the global object, handed to native calls as their
  // receiver for plain calls (they are frequent: every call of a page method).
  CefRefPtr<CefV8Value> GlobalWrapper();

  JsEngine* engine() const { return engine_; }
  JSObject* global() const { return global_.initialized() ? global_.get() : nullptr; }

  // Timers of this context (setTimeout and setInterval).
  // A timer calls `callback` with `args`, or runs `code` when there is no
  // callback. Returns its identifier (from 1), 0 when the context is invalid.
  int AddTimer(CefRefPtr<CefV8Value> callback, const std::u16string& code,
               const CefV8ValueList& args, int64 delay_ms, bool repeat);
  void ClearTimer(int id);
  // Runs timer `id` if it still exists; re-arms an interval.
  void FireTimer(int id);

 private:
  struct Timer {
    CefRefPtr<CefV8Value> callback;
    std::u16string code;
    CefV8ValueList args;
    int64 interval_ms;  // < 0 for a one-shot timer
  };

  V8ContextImpl(JsEngine* engine, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
  ~V8ContextImpl() override;
  void ArmTimer(int id, int64 delay_ms);

  JsEngine* engine_;
  JS::PersistentRooted<JSObject*> global_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  bool valid_ = true;
  CefRefPtr<CefV8Value> global_wrapper_;
  std::map<int, Timer> timers_;
  int next_timer_id_ = 1;
  int engine_refs_ = 0;
  bool released_ = false;  // the CEF count reached zero
  CefRefCount refct_;
};

}  // namespace cefimpl

#endif  // ZENNO_CEF_SRC_SPIDERMONKEY_V8_CONTEXT_IMPL_H_

// CefV8Value on the engine: one rooted JavaScript value.
#ifndef ZENNO_CEF_SRC_SPIDERMONKEY_V8_VALUE_IMPL_H_
#define ZENNO_CEF_SRC_SPIDERMONKEY_V8_VALUE_IMPL_H_

#include <jsapi.h>

#include "cef_v8.h"
#include "spidermonkey/js_engine.h"
#include "spidermonkey/v8_context_impl.h"

namespace cefimpl {

class V8ValueImpl : public CefV8Value, public EngineRooted, public EngineOwned {
 public:
  // Wraps `value`, made in (or passed by) `context` (null: no context).
  static CefRefPtr<CefV8Value> Wrap(JsEngine* engine, JS::HandleValue value,
                                    V8ContextImpl* context);
  // The JavaScript value of `value`; false (and undefined) when it is empty,
  // dead or not of this engine.
  static bool Unwrap(const CefRefPtr<CefV8Value>& value, JS::MutableHandleValue out);

  int AddRef() override { return refct_.AddRef(); }
  int Release() override;
  int GetRefCt() override { return refct_.GetRefCt(); }

  bool IsValid() override;
  bool IsUndefined() override;
  bool IsNull() override;
  bool IsBool() override;
  bool IsInt() override;
  bool IsUInt() override;
  bool IsDouble() override;
  bool IsDate() override;
  bool IsString() override;
  bool IsObject() override;
  bool IsArray() override;
  bool IsFunction() override;
  bool IsSame(CefRefPtr<CefV8Value> that) override;

  bool GetBoolValue() override;
  int32 GetIntValue() override;
  uint32 GetUIntValue() override;
  double GetDoubleValue() override;
  CefString GetStringValue() override;

  bool HasException() override { return exception_.get() != nullptr; }
  CefRefPtr<CefV8Exception> GetException() override { return exception_; }
  bool ClearException() override;
  bool WillRethrowExceptions() override { return rethrow_; }
  bool SetRethrowException(bool rethrow) override;

  bool HasValue(const CefString& key) override;
  bool HasValue(int index) override;
  bool DeleteValue(const CefString& key) override;
  bool DeleteValue(int index) override;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(int index) override;
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                CefV8PropertyAttribute attribute) override;
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override;
  bool SetValue(const CefString& key, CefV8AccessControl settings,
                CefV8PropertyAttribute attribute) override;
  bool GetKeys(std::vector<CefString>& keys) override;
  int GetArrayLength() override;

  CefString GetFunctionName() override;
  CefRefPtr<CefV8Handler> GetFunctionHandler() override;
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) override;
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                   CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) override;

  void ResetRoot() override;

#ifndef __SANITIZE_ADDRESS__
  // Pooled: the sanitizer build keeps plain allocation to see misuse.
  static void* operator new(size_t size) { return JsEngine::AllocateValue(size); }
  static void operator delete(void* block, size_t size) { JsEngine::FreeValue(block, size); }
#endif

 private:
  V8ValueImpl(JsEngine* engine, JS::HandleValue value, V8ContextImpl* context);
  ~V8ValueImpl() override;

  // The engine, when this value may be used now (live, on the engine thread).
  JsEngine* Ready();
  // The value's object when it is an object and usable, else null.
  JSObject* Object();
  // Wraps a result made while working on this value.
  CefRefPtr<CefV8Value> WrapResult(JS::HandleValue value);
  CefRefPtr<CefV8Value> Call(V8ContextImpl* call_context, CefRefPtr<CefV8Value> object,
                             const CefV8ValueList& arguments);

  // The value: rooted_ when it is a heap thing, else plain_.
  const JS::Value& Get() const { return rooted_.initialized() ? rooted_.get() : plain_; }

  JsEngine* engine_;
  JS::Value plain_;
  JS::PersistentRooted<JS::Value> rooted_;
  V8ContextImpl* context_;  // holds an engine reference while set
  CefRefPtr<CefV8Exception> exception_;
  bool rethrow_ = false;
  CefRefCount refct_;
};

}  // namespace cefimpl

#endif  // ZENNO_CEF_SRC_SPIDERMONKEY_V8_VALUE_IMPL_H_

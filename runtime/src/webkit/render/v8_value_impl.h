// CefV8Value on JavaScriptCore: one protected JavaScript value.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_V8_VALUE_IMPL_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_V8_VALUE_IMPL_H_

#include <JavaScriptCore/JavaScript.h>

#include "runtime/cef_v8.h"
#include "webkit/render/jsc_engine.h"
#include "webkit/render/v8_context_impl.h"

namespace runtime::webkit {

class V8ValueImpl : public CefV8Value, public EngineRooted, public EngineOwned {
 public:
  // Wraps `value`, made in (or passed by) `context` (null: no context).
  static CefRefPtr<CefV8Value> Wrap(JscEngine* engine, JSValueRef value, V8ContextImpl* context);
  // The JavaScript value of `value`; null when it is empty, dead or not of
  // this engine.
  static JSValueRef Unwrap(const CefRefPtr<CefV8Value>& value);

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

 private:
  V8ValueImpl(JscEngine* engine, JSValueRef value, V8ContextImpl* context);
  ~V8ValueImpl() override;

  // The engine, when this value may be used now (live, on the engine thread).
  JscEngine* Ready();
  // The context to work on this value in.
  JSContextRef Ctx() const;
  // The value's object when it is an object and usable, else null.
  JSObjectRef Object();
  CefRefPtr<CefV8Value> WrapResult(JSValueRef value);
  CefRefPtr<CefV8Value> Call(V8ContextImpl* call_context, CefRefPtr<CefV8Value> object,
                             const CefV8ValueList& arguments);
  bool IsNumber() { return Ready() && JSValueIsNumber(Ctx(), value_); }
  double Number() { return JSValueToNumber(Ctx(), value_, nullptr); }

  JscEngine* engine_;
  JSValueRef value_;
  CefRefPtr<V8ContextImpl> context_;
  CefRefPtr<CefV8Exception> exception_;
  bool rethrow_ = false;
  CefRefCount refct_;
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_V8_VALUE_IMPL_H_

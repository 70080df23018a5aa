/*
 * Wraps JavaScriptCore values as CefV8Value objects and does type tests, conversions, property
 * access and function calls on them. A value comes in through Wrap, stays protected from the
 * garbage collector until ResetRoot or the destructor, and goes back to the C API through Unwrap.
 * Operations on the JavaScript value first pass Ready or Object, which refuse when the engine is
 * gone, stopped or on another thread, or the value's context is no longer valid; the caller then
 * gets false, null, zero or an empty string. The static factories at the end start from the
 * current engine and build in its work context.
 */
#include <cmath>
#include <string>

#include "webkit/render/jsc_string.h"
#include "webkit/render/native_function.h"
#include "webkit/render/v8_value_impl.h"

namespace runtime::webkit {

namespace {

// Null unless there is a current engine and it is running; the factories pass that null on to
// their callers.
JscEngine* RunningEngine() {
  JscEngine* engine = JscEngine::Current();
  return engine && engine->running() ? engine : nullptr;
}

// The finite test is needed because an infinity equals its own truncation and would pass as an
// integer.
bool IsInteger(double d) { return std::isfinite(d) && d == std::trunc(d); }

// ECMAScript ToUint32 of a number.
uint32 ToUint32(double d) {
  // NaN and the infinities become 0, as ECMAScript asks; casting them to an integer would be
  // undefined.
  if (!std::isfinite(d)) return 0;
  // fmod keeps the sign of its first operand, so a negative remainder is moved up by 2^32 to make
  // the cast valid: -1 becomes 4294967295, and 4294967297.5 truncates and wraps to 1.
  double m = std::fmod(std::trunc(d), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<uint32>(m);
}

CefRefPtr<CefV8Value> MakeIn(JSValueRef (*make)(JscEngine*, JSContextRef)) {
  JscEngine* engine = RunningEngine();
  if (!engine) return nullptr;
  return V8ValueImpl::Wrap(engine, make(engine, engine->WorkContext()), engine->CurrentContext());
}

}  // namespace

// The constructor is private, so wrappers are made here. A null `value` gives a null wrapper,
// which lets callers pass in a C API result without testing it first.
CefRefPtr<CefV8Value> V8ValueImpl::Wrap(JscEngine* engine, JSValueRef value,
                                        V8ContextImpl* context) {
  if (!engine || !value || !engine->OnThread() || !engine->running()) return nullptr;
  return new V8ValueImpl(engine, value, context);
}

// The cast gives null both for an empty pointer and for another CefV8Value implementation.
// JavaScript's own null and undefined come out as non-null refs, so a null here means the wrapper
// can't be used.
JSValueRef V8ValueImpl::Unwrap(const CefRefPtr<CefV8Value>& value) {
  V8ValueImpl* impl = dynamic_cast<V8ValueImpl*>(value.get());
  return impl && impl->Ready() ? impl->value_ : nullptr;
}

V8ValueImpl::V8ValueImpl(JscEngine* engine, JSValueRef value, V8ContextImpl* context)
    : engine_(engine), value_(value), context_(context) {
  // The collector finds values on the stack but not in a heap object such as this one, so the
  // value has to be protected for as long as it is held.
  JSValueProtect(engine_->anchor(), value_);
  LinkRoot(engine_);
}

V8ValueImpl::~V8ValueImpl() { ResetRoot(); }

// The last reference may be dropped on a thread other than the engine's, while the destructor
// unlinks and unprotects through the engine, so the deletion is handed over.
int V8ValueImpl::Release() {
  int count = refct_.Release();
  if (count == 0) DeleteOnEngineThread(this);
  return count;
}

// Also run by the destructor, so it must bear a second call: the cleared engine_ makes that one
// return at once and makes Ready refuse from then on. Unprotecting needs the engine's anchor and
// so comes before the pointer is cleared.
void V8ValueImpl::ResetRoot() {
  if (!engine_) return;
  UnlinkRoot();
  JSValueUnprotect(engine_->anchor(), value_);
  engine_ = nullptr;
  context_ = nullptr;
}

// A value with a context stops being usable when that context is invalidated, even though it is
// still protected. A value without one depends on the engine alone.
JscEngine* V8ValueImpl::Ready() {
  if (!engine_ || !engine_->OnThread() || !engine_->running()) return nullptr;
  if (context_ && !context_->IsValid()) return nullptr;
  return engine_;
}

// engine_ is used unchecked here, so callers must have passed Ready or Object first.
JSContextRef V8ValueImpl::Ctx() const {
  if (context_ && context_->ctx()) return context_->ctx();
  return engine_->WorkContext();
}

JSObjectRef V8ValueImpl::Object() {
  if (!Ready() || !JSValueIsObject(Ctx(), value_)) return nullptr;
  return const_cast<JSObjectRef>(value_);
}

// A result stays with the context of the value it came from, so it becomes unusable together with
// it. Only a value without a context falls back to the current one.
CefRefPtr<CefV8Value> V8ValueImpl::WrapResult(JSValueRef value) {
  return Wrap(engine_, value, context_ ? context_.get() : engine_->CurrentContext());
}

bool V8ValueImpl::IsValid() { return Ready() != nullptr; }
bool V8ValueImpl::IsUndefined() { return Ready() && JSValueIsUndefined(Ctx(), value_); }
bool V8ValueImpl::IsNull() { return Ready() && JSValueIsNull(Ctx(), value_); }
bool V8ValueImpl::IsBool() { return Ready() && JSValueIsBoolean(Ctx(), value_); }

// Goes by the number's value, since JavaScript has one number type: 3.0 is an int and 3.5 is not.
// Negative zero is left out because an int32 can't hold its sign. 2147483648 fails here but passes
// IsUInt.
bool V8ValueImpl::IsInt() {
  if (!IsNumber()) return false;
  double d = Number();
  return IsInteger(d) && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d));
}

bool V8ValueImpl::IsUInt() {
  if (!IsNumber()) return false;
  double d = Number();
  return IsInteger(d) && d >= 0 && d <= 4294967295.0 && !std::signbit(d);
}

bool V8ValueImpl::IsDouble() { return IsNumber(); }
bool V8ValueImpl::IsDate() { return Ready() && JSValueIsDate(Ctx(), value_); }
bool V8ValueImpl::IsString() { return Ready() && JSValueIsString(Ctx(), value_); }
bool V8ValueImpl::IsObject() { return Object() != nullptr; }
bool V8ValueImpl::IsArray() { return Ready() && JSValueIsArray(Ctx(), value_); }

bool V8ValueImpl::IsFunction() {
  JSObjectRef object = Object();
  return object && JSObjectIsFunction(Ctx(), object);
}

// Strict equality, not identity of wrappers: two wrappers of equal strings are the same, while NaN
// is not the same as itself.
bool V8ValueImpl::IsSame(CefRefPtr<CefV8Value> that) {
  JSValueRef other = Unwrap(that);
  return Ready() && other && JSValueIsStrictEqual(Ctx(), value_, other);
}

// Nothing is coerced: the number 1 gives false because it is not a boolean.
bool V8ValueImpl::GetBoolValue() { return IsBool() && JSValueToBoolean(Ctx(), value_); }

// Numbers outside the range wrap instead of clamping: 4294967295 reads as -1, and 3.9 as 3.
int32 V8ValueImpl::GetIntValue() { return IsNumber() ? static_cast<int32>(ToUint32(Number())) : 0; }

uint32 V8ValueImpl::GetUIntValue() { return IsNumber() ? ToUint32(Number()) : 0; }

double V8ValueImpl::GetDoubleValue() { return IsNumber() ? Number() : 0.0; }

CefString V8ValueImpl::GetStringValue() {
  if (!IsString()) return CefString();
  return CefString(ValueToU16(Ctx(), value_));
}

bool V8ValueImpl::ClearException() {
  exception_ = nullptr;
  return true;
}

bool V8ValueImpl::SetRethrowException(bool rethrow) {
  rethrow_ = rethrow;
  return true;
}

bool V8ValueImpl::HasValue(const CefString& key) {
  JSObjectRef object = Object();
  if (!object) return false;
  JsString name(key);
  return JSObjectHasProperty(Ctx(), object, name.get());
}

// An index is looked up as a property name, 3 as "3". The sign is tested first, or -1 would look
// up an ordinary property called "-1".
bool V8ValueImpl::HasValue(int index) {
  return index >= 0 && HasValue(CefString(std::to_string(index)));
}

bool V8ValueImpl::DeleteValue(const CefString& key) {
  JSObjectRef object = Object();
  if (!object) return false;
  JsString name(key);
  JSValueRef exception = nullptr;
  bool deleted = JSObjectDeleteProperty(Ctx(), object, name.get(), &exception);
  return deleted && !exception;
}

bool V8ValueImpl::DeleteValue(int index) {
  return index >= 0 && DeleteValue(CefString(std::to_string(index)));
}

// A missing property comes back as a wrapped undefined. Null means that the value is no usable
// object or that reading the property threw; exception_ is left alone, as it belongs to function
// calls.
CefRefPtr<CefV8Value> V8ValueImpl::GetValue(const CefString& key) {
  JSObjectRef object = Object();
  if (!object) return nullptr;
  JsString name(key);
  JSValueRef exception = nullptr;
  JSValueRef value = JSObjectGetProperty(Ctx(), object, name.get(), &exception);
  return exception ? nullptr : WrapResult(value);
}

CefRefPtr<CefV8Value> V8ValueImpl::GetValue(int index) {
  JSObjectRef object = Object();
  if (!object || index < 0) return nullptr;
  JSValueRef exception = nullptr;
  JSValueRef value = JSObjectGetPropertyAtIndex(Ctx(), object, index, &exception);
  return exception ? nullptr : WrapResult(value);
}

bool V8ValueImpl::SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                           CefV8PropertyAttribute attribute) {
  JSObjectRef object = Object();
  // An empty or dead `value` is refused here and not stored as undefined; to store that, pass a
  // wrapper from CreateUndefined.
  JSValueRef v = Unwrap(value);
  if (!object || !v) return false;
  JSPropertyAttributes attributes = kJSPropertyAttributeNone;
  if (attribute & V8_PROPERTY_ATTRIBUTE_READONLY) attributes |= kJSPropertyAttributeReadOnly;
  if (attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM) attributes |= kJSPropertyAttributeDontEnum;
  if (attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE) attributes |= kJSPropertyAttributeDontDelete;
  JsString name(key);
  JSValueRef exception = nullptr;
  JSObjectSetProperty(Ctx(), object, name.get(), v, attributes, &exception);
  return !exception;
}

bool V8ValueImpl::SetValue(int index, CefRefPtr<CefV8Value> value) {
  JSObjectRef object = Object();
  JSValueRef v = Unwrap(value);
  if (!object || !v || index < 0) return false;
  JSValueRef exception = nullptr;
  JSObjectSetPropertyAtIndex(Ctx(), object, index, v, &exception);
  return !exception;
}

// The access control setting is ignored; only the property attribute reaches the definition.
bool V8ValueImpl::SetValue(const CefString& key, CefV8AccessControl,
                           CefV8PropertyAttribute attribute) {
  JSObjectRef object = Object();
  return object && DefineAccessorProperty(engine_, Ctx(), object, key, attribute);
}

// Names are appended, so whatever `keys` held before stays in front of them.
bool V8ValueImpl::GetKeys(std::vector<CefString>& keys) {
  JSObjectRef object = Object();
  if (!object) return false;
  JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(Ctx(), object);
  size_t count = JSPropertyNameArrayGetCount(names);
  for (size_t i = 0; i < count; ++i)
    keys.push_back(CefString(ToU16(JSPropertyNameArrayGetNameAtIndex(names, i))));
  // The names array comes from a Copy function, so it is owned here and must be released.
  JSPropertyNameArrayRelease(names);
  return true;
}

int V8ValueImpl::GetArrayLength() {
  if (!IsArray()) return 0;
  JSValueRef length = GetProperty(Ctx(), value_, "length");
  return length ? static_cast<int>(JSValueToNumber(Ctx(), length, nullptr)) : 0;
}

// Script can redefine a function's "name" as something else, so anything but a string reads as an
// empty name.
CefString V8ValueImpl::GetFunctionName() {
  if (!IsFunction()) return CefString();
  JSValueRef name = GetProperty(Ctx(), value_, "name");
  return name && JSValueIsString(Ctx(), name) ? CefString(ValueToU16(Ctx(), name)) : CefString();
}

CefRefPtr<CefV8Handler> V8ValueImpl::GetFunctionHandler() {
  return Object() ? NativeFunctionHandler(engine_, value_) : nullptr;
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) {
  return Call(nullptr, object, arguments);
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                              CefRefPtr<CefV8Value> object,
                                                              const CefV8ValueList& arguments) {
  V8ContextImpl* impl = dynamic_cast<V8ContextImpl*>(context.get());
  if (!impl || !impl->IsValid()) return nullptr;
  return Call(impl, object, arguments);
}

// Shared by both execute methods; ExecuteFunction passes a null `call_context`. Everything is
// unwrapped before the engine's context stack is touched, so the early returns leave nothing to
// undo.
CefRefPtr<CefV8Value> V8ValueImpl::Call(V8ContextImpl* call_context, CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) {
  JSObjectRef fn = Object();
  if (!fn || !JSObjectIsFunction(Ctx(), fn)) return nullptr;
  // With a null receiver JavaScriptCore uses the global object as `this`. That covers both a
  // missing `object` and a primitive one, whereas an unusable wrapper fails the call.
  JSObjectRef receiver = nullptr;
  if (object) {
    JSValueRef value = Unwrap(object);
    if (!value) return nullptr;
    if (JSValueIsObject(Ctx(), value)) receiver = const_cast<JSObjectRef>(value);
  }
  std::vector<JSValueRef> argv;
  argv.reserve(arguments.size());
  for (const CefRefPtr<CefV8Value>& argument : arguments) {
    JSValueRef value = Unwrap(argument);
    if (!value) return nullptr;
    argv.push_back(value);
  }
  // The called script can reach native code that drops the last outside reference to this wrapper.
  // This one keeps it alive, since its fields are used after the call.
  CefRefPtr<V8ValueImpl> self(this);
  // The context that runs the call, wraps the result and gets the error report: the one asked for,
  // else the current one, else the function's own.
  CefRefPtr<V8ContextImpl> reporting =
      call_context ? call_context
                   : (engine_->CurrentContext() ? engine_->CurrentContext() : context_.get());
  // Only an explicitly given context is entered. The Pop right after the call balances this before
  // any of the returns below.
  if (call_context) engine_->Push(call_context, true);
  JSContextRef ctx = reporting && reporting->ctx() ? reporting->ctx() : Ctx();
  // Cleared before each call, so HasException speaks of the latest call and not of an earlier one.
  exception_ = nullptr;
  JSValueRef thrown = nullptr;
  JSValueRef result = JSObjectCallAsFunction(ctx, fn, receiver, argv.size(), argv.data(), &thrown);
  if (call_context) engine_->Pop();
  if (!thrown) return result ? Wrap(engine_, result, reporting.get()) : nullptr;
  exception_ = engine_->MakeException(ctx, thrown, "Uncaught ", std::string(), 0);
  // Rethrowing needs a native function on the stack to carry the exception back into script. At
  // depth 0, or with rethrow off, it is reported as uncaught; either way the caller gets null and
  // can read exception_.
  if (rethrow_ && engine_->native_depth() > 0)
    engine_->SetPendingException(thrown);
  else
    engine_->ReportUncaught(reporting.get(), exception_);
  return nullptr;
}

}  // namespace runtime::webkit

using runtime::webkit::JscEngine;

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return runtime::webkit::MakeIn(
      [](JscEngine*, JSContextRef ctx) { return JSValueMakeUndefined(ctx); });
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  return runtime::webkit::MakeIn([](JscEngine*, JSContextRef ctx) { return JSValueMakeNull(ctx); });
}

namespace {

// Serves all three number factories, as a double holds each int32 and uint32 exactly. CreateInt(5)
// and CreateDouble(5.0) therefore give values that no type test here tells apart.
CefRefPtr<CefV8Value> MakeNumber(double value) {
  JscEngine* engine = runtime::webkit::RunningEngine();
  if (!engine) return nullptr;
  return runtime::webkit::V8ValueImpl::Wrap(engine, JSValueMakeNumber(engine->WorkContext(), value),
                                            engine->CurrentContext());
}

}  // namespace

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  JscEngine* engine = runtime::webkit::RunningEngine();
  if (!engine) return nullptr;
  return runtime::webkit::V8ValueImpl::Wrap(
      engine, JSValueMakeBoolean(engine->WorkContext(), value), engine->CurrentContext());
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32 value) { return MakeNumber(value); }
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32 value) { return MakeNumber(value); }
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) { return MakeNumber(value); }

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  JscEngine* engine = runtime::webkit::RunningEngine();
  if (!engine) return nullptr;
  return runtime::webkit::V8ValueImpl::Wrap(
      engine, runtime::webkit::MakeString(engine->WorkContext(), value), engine->CurrentContext());
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor> accessor) {
  JscEngine* engine = runtime::webkit::RunningEngine();
  // Objects, arrays and functions belong to a context: CEF gives none without.
  if (!engine || !engine->CurrentContext()) return nullptr;
  JSContextRef ctx = engine->WorkContext();
  JSObjectRef object = accessor ? runtime::webkit::MakeAccessorObject(engine, ctx, accessor)
                                : JSObjectMake(ctx, nullptr, nullptr);
  return runtime::webkit::V8ValueImpl::Wrap(engine, object, engine->CurrentContext());
}

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  JscEngine* engine = runtime::webkit::RunningEngine();
  if (!engine || !engine->CurrentContext() || length < 0) return nullptr;
  JSContextRef ctx = engine->WorkContext();
  // Made empty and then stretched through "length", so no elements are created: CreateArray(3)
  // reports a length of 3, but GetKeys lists no index until one is set.
  JSObjectRef array = JSObjectMakeArray(ctx, 0, nullptr, nullptr);
  if (!array) return nullptr;
  if (length > 0) {
    runtime::webkit::JsString key("length");
    JSObjectSetProperty(ctx, array, key.get(), JSValueMakeNumber(ctx, length),
                        kJSPropertyAttributeNone, nullptr);
  }
  return runtime::webkit::V8ValueImpl::Wrap(engine, array, engine->CurrentContext());
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name,
                                                 CefRefPtr<CefV8Handler> handler) {
  JscEngine* engine = runtime::webkit::RunningEngine();
  if (!engine || !engine->CurrentContext() || !handler) return nullptr;
  JSObjectRef fn =
      runtime::webkit::MakeNativeFunction(engine, engine->CurrentContext(), name, handler);
  return runtime::webkit::V8ValueImpl::Wrap(engine, fn, engine->CurrentContext());
}

/*
 * Wraps engine values as reference-counted handles that native code can create, inspect, change
 * and call. Creation picks the current context's realm, or the anchor realm for strings made
 * outside one, and every handle remembers its context. Each read or change first asks whether the
 * engine is present, the thread is right and the context is still valid, and otherwise returns a
 * neutral result such as false, 0 or null. Operations on objects root the object, enter its realm
 * and clear any exception they cause, so that it does not surface in a later engine call. Function
 * calls are the exception: they can keep, report or pass on what was thrown.
 */
#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/Conversions.h>
#include <js/Date.h>
#include <js/Equality.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <cmath>
#include <cstdio>

#include "spidermonkey/native_function.h"
#include "spidermonkey/v8_value_impl.h"

namespace cefimpl {

namespace {

// The engine and realm for making a value: the current context's, or the
// context-free anchor realm for primitives and strings, which V8 makes
// outside any context too.
class MakeScope {
 public:
  // Numbers, bools, null and undefined live in no realm: `in_realm` false
  // skips entering one.
  explicit MakeScope(bool in_realm = true) : engine_(JsEngine::Current()) {
    if (!engine_) return;
    context_ = engine_->CurrentContext();
    // An invalid context counts as none: strings then go to the anchor realm and objects are
    // refused.
    if (context_ && !context_->IsValid()) context_ = nullptr;
    if (in_realm) realm_.emplace(engine_->cx(), context_ ? context_->global() : engine_->anchor());
  }
  JsEngine* engine() const { return engine_; }
  JSContext* cx() const { return engine_->cx(); }
  V8ContextImpl* context() const { return context_; }
  // Objects, arrays and functions belong to a context: CEF gives none without.
  bool CanMakeObjects() const { return engine_ && context_; }

  CefRefPtr<CefV8Value> Wrap(const JS::Value& value) {
    // The wrapper takes a handle, so the bare value needs a root of its own first.
    JS::RootedValue rooted(cx(), value);
    return V8ValueImpl::Wrap(engine_, rooted, context_);
  }

 private:
  JsEngine* engine_;
  V8ContextImpl* context_ = nullptr;
  mozilla::Maybe<JSAutoRealm> realm_;
};

bool IsInt32Number(const JS::Value& v) {
  if (v.isInt32()) return true;
  if (!v.isDouble()) return false;
  double d = v.toDouble();
  if (d == 0) return !std::signbit(d);
  return d >= -2147483648.0 && d <= 2147483647.0 && d == std::floor(d);
}

// Values above 2147483647 can only be stored as doubles, so 4294967295.0 must pass here. An int32
// of -1 fails, and so does negative zero.
bool IsUInt32Number(const JS::Value& v) {
  if (v.isInt32()) return v.toInt32() >= 0;
  if (!v.isDouble()) return false;
  double d = v.toDouble();
  if (d == 0) return !std::signbit(d);
  return d > 0 && d <= 4294967295.0 && d == std::floor(d);
}

// The two sets of flags disagree on enumeration: CEF marks what is hidden, the engine what is
// visible. No attributes therefore gives JSPROP_ENUMERATE alone, and READONLY with DONTENUM gives
// JSPROP_READONLY alone.
unsigned PropertyFlags(CefV8PropertyAttribute attribute) {
  unsigned flags = 0;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM)) flags |= JSPROP_ENUMERATE;
  if (attribute & V8_PROPERTY_ATTRIBUTE_READONLY) flags |= JSPROP_READONLY;
  if (attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE) flags |= JSPROP_PERMANENT;
  return flags;
}

}  // namespace
}  // namespace cefimpl

// Creation -------------------------------------------------------------------

using cefimpl::MakeScope;
using cefimpl::NewAccessorObject;
using cefimpl::NewNativeFunction;

// The primitive makers need an engine but no context, so they return null only when no engine is
// current.
CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  MakeScope scope(false);
  return scope.engine() ? scope.Wrap(JS::UndefinedValue()) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  MakeScope scope(false);
  return scope.engine() ? scope.Wrap(JS::NullValue()) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  MakeScope scope(false);
  return scope.engine() ? scope.Wrap(JS::BooleanValue(value)) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32 value) {
  MakeScope scope(false);
  return scope.engine() ? scope.Wrap(JS::Int32Value(value)) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32 value) {
  MakeScope scope(false);
  // NumberValue picks the storage by size: 7 becomes an int32, 3000000000 a double. The second is
  // then a UInt but not an Int.
  return scope.engine() ? scope.Wrap(JS::NumberValue(value)) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  MakeScope scope(false);
  // The kind is not remembered: a value made from 3.0 also answers true to IsInt, while one made
  // from 3.5 does not.
  return scope.engine() ? scope.Wrap(JS::NumberValue(value)) : nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  MakeScope scope;
  if (!scope.engine()) return nullptr;
  // Copied by length, not up to a terminator, so a string with zero characters inside stays whole.
  JSString* str = JS_NewUCStringCopyN(scope.cx(), value.c_str(), value.length());
  if (!str) {
    JS_ClearPendingException(scope.cx());
    return nullptr;
  }
  return scope.Wrap(JS::StringValue(str));
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor> accessor) {
  MakeScope scope;
  if (!scope.CanMakeObjects()) return nullptr;
  JSObject* obj = accessor ? NewAccessorObject(scope.engine(), accessor)
                           : JS_NewPlainObject(scope.cx());
  if (!obj) {
    JS_ClearPendingException(scope.cx());
    return nullptr;
  }
  return scope.Wrap(JS::ObjectValue(*obj));
}

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  MakeScope scope;
  // A negative length is refused before the cast to size_t, which would turn -1 into an enormous
  // length.
  if (!scope.CanMakeObjects() || length < 0) return nullptr;
  JSObject* obj = JS::NewArrayObject(scope.cx(), static_cast<size_t>(length));
  if (!obj) {
    JS_ClearPendingException(scope.cx());
    return nullptr;
  }
  return scope.Wrap(JS::ObjectValue(*obj));
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name,
                                                 CefRefPtr<CefV8Handler> handler) {
  MakeScope scope;
  // A function without a handler would have nothing to run, so none is made.
  if (!scope.CanMakeObjects() || !handler) return nullptr;
  JSObject* obj = NewNativeFunction(scope.engine(), name, handler);
  if (!obj) {
    JS_ClearPendingException(scope.cx());
    return nullptr;
  }
  return scope.Wrap(JS::ObjectValue(*obj));
}

namespace cefimpl {

// Wrapping -------------------------------------------------------------------

CefRefPtr<CefV8Value> V8ValueImpl::Wrap(JsEngine* engine, JS::HandleValue value,
                                        V8ContextImpl* context) {
  return new V8ValueImpl(engine, value, context);
}

bool V8ValueImpl::Unwrap(const CefRefPtr<CefV8Value>& value, JS::MutableHandleValue out) {
  // On failure the output is undefined, which is also a valid value. Callers must go by the return
  // value to tell the two apart.
  out.setUndefined();
  if (!value) return false;
  // The cast is unchecked: every CefV8Value passed in must be a V8ValueImpl.
  V8ValueImpl* impl = static_cast<V8ValueImpl*>(value.get());
  if (!impl->Ready()) return false;
  out.set(impl->Get());
  return true;
}

V8ValueImpl::V8ValueImpl(JsEngine* engine, JS::HandleValue value, V8ContextImpl* context)
    : engine_(engine), plain_(value), context_(context) {
  // Only values that live in the engine's heap need a root.
  if (value.isGCThing()) rooted_.init(engine->cx(), value);
  // Keeps the context object in memory as long as the wrapper points to it. It does not keep the
  // context valid.
  if (context_) context_->AddEngineRef();
  LinkRoot(engine);
}

V8ValueImpl::~V8ValueImpl() {
  // ResetRoot clears context_, so a wrapper that was reset before does not release its reference
  // twice.
  if (context_) context_->ReleaseEngineRef();
}

int V8ValueImpl::Release() {
  int count = refct_.Release();
  // The last reference may go on any thread, but the root and the context's plain counter may only
  // be touched on the engine's.
  if (count == 0) DeleteOnEngineThread(this);
  return count;
}

void V8ValueImpl::ResetRoot() {
  rooted_.reset();
  plain_ = JS::UndefinedValue();
  UnlinkRoot();
  engine_ = nullptr;
  // Dead wrappers may be dropped on any thread: they keep nothing.
  V8ContextImpl* context = context_;
  // Cleared before the release, because releasing may delete the context. From here on Ready
  // returns null and every read gives its neutral result.
  context_ = nullptr;
  if (context) context->ReleaseEngineRef();
}

// The gate for everything that touches the engine. A primitive made inside a context becomes
// unreadable with that context too; one made outside any context stays readable as long as the
// engine runs.
JsEngine* V8ValueImpl::Ready() {
  if (!engine_ || !engine_->OnThread()) return nullptr;
  if (context_ && !context_->IsValid()) return nullptr;
  return engine_;
}

// The result is a raw pointer that a collection can make stale. Callers root it before any engine
// call that may allocate.
JSObject* V8ValueImpl::Object() {
  if (!Ready() || !Get().isObject()) return nullptr;
  return &Get().toObject();
}

CefRefPtr<CefV8Value> V8ValueImpl::WrapResult(JS::HandleValue value) {
  // The result belongs to the context that is current now, not to the one this value came from.
  // That one is only the fallback when no valid context is current.
  V8ContextImpl* context = engine_->CurrentContext();
  if (!context || !context->IsValid()) context = context_;
  return Wrap(engine_, value, context);
}

// Kinds ----------------------------------------------------------------------

bool V8ValueImpl::IsValid() { return Ready() != nullptr; }
bool V8ValueImpl::IsUndefined() { return Ready() && Get().isUndefined(); }
bool V8ValueImpl::IsNull() { return Ready() && Get().isNull(); }
bool V8ValueImpl::IsBool() { return Ready() && Get().isBoolean(); }
// The number kinds overlap: 5 is an Int, a UInt and a Double, -5 an Int and a Double, 2.5 only a
// Double.
bool V8ValueImpl::IsInt() { return Ready() && IsInt32Number(Get()); }
bool V8ValueImpl::IsUInt() { return Ready() && IsUInt32Number(Get()); }
bool V8ValueImpl::IsDouble() { return Ready() && Get().isNumber(); }
bool V8ValueImpl::IsString() { return Ready() && Get().isString(); }
bool V8ValueImpl::IsObject() { return Object() != nullptr; }

bool V8ValueImpl::IsDate() {
  JSObject* obj = Object();
  if (!obj) return false;
  JS::RootedObject rooted(engine_->cx(), obj);
  bool is_date = false;
  // A failed test leaves is_date false, so an error reads as "no date".
  if (!JS::ObjectIsDate(engine_->cx(), rooted, &is_date)) JS_ClearPendingException(engine_->cx());
  return is_date;
}

bool V8ValueImpl::IsArray() {
  JSObject* obj = Object();
  if (!obj) return false;
  JS::RootedObject rooted(engine_->cx(), obj);
  bool is_array = false;
  if (!JS::IsArrayObject(engine_->cx(), rooted, &is_array))
    JS_ClearPendingException(engine_->cx());
  return is_array;
}

bool V8ValueImpl::IsFunction() {
  JSObject* obj = Object();
  return obj && JS::IsCallable(obj);
}

bool V8ValueImpl::IsSame(CefRefPtr<CefV8Value> that) {
  JsEngine* engine = Ready();
  if (!engine || !that) return false;
  JSContext* cx = engine->cx();
  JS::RootedValue other(cx);
  if (!Unwrap(that, &other)) return false;
  JS::RootedValue self(cx, Get());
  // Objects are the same only by identity: two empty objects differ, while two wrappers of one
  // object match.
  if (self.isObject() || other.isObject())
    return self.isObject() && other.isObject() && &self.toObject() == &other.toObject();
  // Primitives have no realm of their own, so the comparison borrows the anchor. SameValue
  // compares strings by content, finds NaN the same as NaN, and tells 0 from -0.
  JSAutoRealm realm(cx, engine->anchor());
  bool same = false;
  if (!JS::SameValue(cx, self, other, &same)) JS_ClearPendingException(cx);
  return same;
}

// Primitive reads ------------------------------------------------------------

bool V8ValueImpl::GetBoolValue() {
  return Ready() && Get().isBoolean() && Get().toBoolean();
}

int32 V8ValueImpl::GetIntValue() {
  if (!Ready() || !Get().isNumber()) return 0;
  if (Get().isInt32()) return Get().toInt32();
  // Drops the fraction and wraps around 2^32 as scripts do: 3.9 gives 3, 4294967295 gives -1, NaN
  // gives 0.
  return JS::ToInt32(Get().toDouble());
}

uint32 V8ValueImpl::GetUIntValue() {
  if (!Ready() || !Get().isNumber()) return 0;
  // The same wrapping without a sign: -1 gives 4294967295.
  return JS::ToUint32(Get().toNumber());
}

double V8ValueImpl::GetDoubleValue() {
  if (!Ready() || !Get().isNumber()) return 0;
  return Get().toNumber();
}

CefString V8ValueImpl::GetStringValue() {
  // There is no conversion: the number 5 gives an empty string, not "5".
  if (!Ready() || !Get().isString()) return CefString();
  return JsStringToCefString(engine_->cx(), Get().toString());
}

// Exceptions -----------------------------------------------------------------

bool V8ValueImpl::ClearException() {
  exception_ = nullptr;
  return true;
}

bool V8ValueImpl::SetRethrowException(bool rethrow) {
  rethrow_ = rethrow;
  return true;
}

// Properties -----------------------------------------------------------------

bool V8ValueImpl::HasValue(const CefString& key) {
  JSObject* obj = Object();
  if (!obj) return false;
  JSContext* cx = engine_->cx();
  JS::RootedObject rooted(cx, obj);
  JSAutoRealm realm(cx, obj);
  bool found = false;
  // The lookup follows the prototype chain, so "toString" is found on a plain object. It can fail
  // with an exception, for example from a proxy's trap.
  if (!JS_HasUCProperty(cx, rooted, key.c_str(), key.length(), &found)) {
    JS_ClearPendingException(cx);
    return false;
  }
  return found;
}

bool V8ValueImpl::HasValue(int index) {
  JSObject* obj = Object();
  // A negative index must stop here: the cast below would turn -1 into 4294967295 and ask for a
  // different property.
  if (!obj || index < 0) return false;
  JSContext* cx = engine_->cx();
  JS::RootedObject rooted(cx, obj);
  JSAutoRealm realm(cx, obj);
  bool found = false;
  if (!JS_HasElement(cx, rooted, static_cast<uint32_t>(index), &found)) {
    JS_ClearPendingException(cx);
    return false;
  }
  return found;
}

bool V8ValueImpl::DeleteValue(const CefString& key) {
  JSObject* obj = Object();
  if (!obj) return false;
  JSContext* cx = engine_->cx();
  JS::RootedObject rooted(cx, obj);
  JSAutoRealm realm(cx, obj);
  JS::ObjectOpResult result;
  if (!JS_DeleteUCProperty(cx, rooted, key.c_str(), key.length(), result)) {
    JS_ClearPendingException(cx);
    return false;
  }
  // A refusal is not an exception: a property that cannot be deleted gives false here. Deleting
  // one that does not exist counts as success.
  return result.ok();
}

bool V8ValueImpl::DeleteValue(int index) {
  JSObject* obj = Object();
  if (!obj || index < 0) return false;
  JSContext* cx = engine_->cx();
  JS::RootedObject rooted(cx, obj);
  JSAutoRealm realm(cx, obj);
  JS::ObjectOpResult result;
  if (!JS_DeleteElement(cx, rooted, static_cast<uint32_t>(index), result)) {
    JS_ClearPendingException(cx);
    return false;
  }
  return result.ok();
}

CefRefPtr<CefV8Value> V8ValueImpl::GetValue(const CefString& key) {
  JSObject* obj = Object();
  if (!obj) return nullptr;
  JSContext* cx = engine_->cx();
  JS::RootedObject rooted(cx, obj);
  JSAutoRealm realm(cx, obj);
  // Reading a property may run a getter written in script, so the busy scope covers the read.
  BusyScope busy(engine_);
  JS::RootedValue result(cx);
  // A missing property is no failure: the caller gets a wrapper of undefined. A null pointer means
  // that the read itself failed.
  if (!JS_GetUCProperty(cx, rooted, key.c_str(), key.length(), &result)) {
    JS_ClearPendingException(cx);
    return nullptr;
  }
  return WrapResult(result);
}

CefRefPtr<CefV8Value> V8ValueImpl::GetValue(int index) {
  JSObject* obj = Object();
  if (!obj || index < 0) return nullptr;
  JSContext* cx = engine_->cx();
  JS::RootedObject rooted(cx, obj);
  JSAutoRealm realm(cx, obj);
  BusyScope busy(engine_);
  JS::RootedValue result(cx);
  if (!JS_GetElement(cx, rooted, static_cast<uint32_t>(index), &result)) {
    JS_ClearPendingException(cx);
    return nullptr;
  }
  return WrapResult(result);
}

bool V8ValueImpl::SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                           CefV8PropertyAttribute attribute) {
  JSObject* obj = Object();
  if (!obj) return false;
  JSContext* cx = engine_->cx();
  JS::RootedValue v(cx);
  // A null or unusable value is refused rather than stored as undefined.
  if (!Unwrap(value, &v)) return false;
  JS::RootedObject rooted(cx, obj);
  JSAutoRealm realm(cx, obj);
  // Defines the property instead of assigning to it: no setter runs, and the attributes given here
  // apply even if the property already exists.
  if (!JS_DefineUCProperty(cx, rooted, key.c_str(), key.length(), v, PropertyFlags(attribute))) {
    JS_ClearPendingException(cx);
    return false;
  }
  return true;
}

bool V8ValueImpl::SetValue(int index, CefRefPtr<CefV8Value> value) {
  JSObject* obj = Object();
  if (!obj || index < 0) return false;
  JSContext* cx = engine_->cx();
  JS::RootedValue v(cx);
  if (!Unwrap(value, &v)) return false;
  JS::RootedObject rooted(cx, obj);
  JSAutoRealm realm(cx, obj);
  BusyScope busy(engine_);
  // Unlike the form with a name, this is a plain assignment, so setters can run, which is why it
  // has a busy scope.
  if (!JS_SetElement(cx, rooted, static_cast<uint32_t>(index), v)) {
    JS_ClearPendingException(cx);
    return false;
  }
  return true;
}

bool V8ValueImpl::SetValue(const CefString& key, CefV8AccessControl settings,
                           CefV8PropertyAttribute attribute) {
  (void)settings;
  JSObject* obj = Object();
  if (!obj) return false;
  JSContext* cx = engine_->cx();
  JS::RootedObject rooted(cx, obj);
  JSAutoRealm realm(cx, obj);
  // Only the attribute shapes the property; the access control setting has no effect.
  if (!DefineAccessorProperty(engine_, rooted, key, PropertyFlags(attribute))) {
    JS_ClearPendingException(cx);
    return false;
  }
  return true;
}

bool V8ValueImpl::GetKeys(std::vector<CefString>& keys) {
  // Cleared before any check, so a failed call leaves an empty list and not the caller's old
  // entries.
  keys.clear();
  JSObject* obj = Object();
  if (!obj) return false;
  JSContext* cx = engine_->cx();
  JS::RootedObject rooted(cx, obj);
  JSAutoRealm realm(cx, obj);
  JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
  // Lists the object's own enumerable properties, without those of its prototypes.
  if (!JS_Enumerate(cx, rooted, &ids)) {
    JS_ClearPendingException(cx);
    return false;
  }
  for (size_t i = 0; i < ids.length(); ++i) {
    JS::RootedValue key(cx);
    if (!JS_IdToValue(cx, ids[i], &key)) {
      JS_ClearPendingException(cx);
      continue;
    }
    // Index keys arrive as integers and are turned into text, so an array of two elements gives
    // "0" and "1". The longest int32, -2147483648, takes 11 characters and fits the buffer.
    if (key.isInt32()) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", key.toInt32());
      keys.push_back(CefString(digits));
    } else if (key.isString()) {
      keys.push_back(CefString(JsStringToUTF16(cx, key.toString())));
    }
  }
  return true;
}

int V8ValueImpl::GetArrayLength() {
  // Anything but an array gives 0, as an empty array does; callers who need the difference ask
  // IsArray.
  if (!IsArray()) return 0;
  JSContext* cx = engine_->cx();
  JS::RootedObject rooted(cx, Object());
  JSAutoRealm realm(cx, rooted);
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, rooted, &length)) {
    JS_ClearPendingException(cx);
    return 0;
  }
  return static_cast<int>(length);
}

// Functions ------------------------------------------------------------------

CefString V8ValueImpl::GetFunctionName() {
  JSObject* obj = Object();
  // A callable object that is not a function, such as a callable proxy, has no name here although
  // IsFunction is true for it.
  if (!obj || !JS_ObjectIsFunction(obj)) return CefString();
  JSString* id = JS_GetFunctionId(JS_GetObjectFunction(obj));
  return CefString(JsStringToUTF16(engine_->cx(), id));
}

CefRefPtr<CefV8Handler> V8ValueImpl::GetFunctionHandler() {
  JSObject* obj = Object();
  return obj ? HandlerOfFunction(obj) : nullptr;
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) {
  // Without a context the call runs in the function's own realm.
  return Call(nullptr, object, arguments);
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                              CefRefPtr<CefV8Value> object,
                                                              const CefV8ValueList& arguments) {
  V8ContextImpl* impl = static_cast<V8ContextImpl*>(context.get());
  // An invalid context fails the call at once; it does not fall back to the current one.
  if (!impl || !impl->IsValid()) return nullptr;
  return Call(impl, object, arguments);
}

CefRefPtr<CefV8Value> V8ValueImpl::Call(V8ContextImpl* call_context, CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) {
  // Everything is unwrapped and rooted before any script runs, so a bad receiver or argument stops
  // the call without side effects. Null is returned for every failure; the stored exception tells
  // whether the script threw.
  JSObject* fn = Object();
  if (!fn || !JS::IsCallable(fn)) return nullptr;
  JsEngine* engine = engine_;
  JSContext* cx = engine->cx();
  JS::RootedValue callee(cx, JS::ObjectValue(*fn));
  JS::RootedValue self(cx);
  // A receiver that is given but unusable fails the call. Only a null one is replaced by the
  // global object below.
  if (object && !Unwrap(object, &self)) return nullptr;
  JS::RootedValueVector argv(cx);
  for (const CefRefPtr<CefV8Value>& argument : arguments) {
    JS::RootedValue v(cx);
    // One null or dead argument refuses the whole call, since skipping it would shift the ones
    // after it.
    if (!Unwrap(argument, &v) || !argv.append(v)) return nullptr;
  }

  JSAutoRealm realm(cx, call_context ? call_context->global() : &callee.toObject());
  // No receiver means the current context's global object, as CEF passes it
  // (strict functions see it too).
  if (!object) {
    V8ContextImpl* current = call_context ? call_context : engine->CurrentContext();
    JSObject* global = current && current->IsValid() ? current->global()
                                                     : JS::CurrentGlobalOrNull(cx);
    if (global) self.setObject(*global);
  }
  ContextScope scope(engine, call_context, true);
  // Forgets the exception of an earlier call, so what is stored afterwards belongs to this one.
  exception_ = nullptr;
  JS::RootedValue result(cx);
  bool ok;
  {
    BusyScope busy(engine);
    ok = JS::Call(cx, self, callee, JS::HandleValueArray(argv), &result);
    // A script can also stop without an exception, for instance when it is terminated. Then there
    // is nothing to take or report, and the call just returns null.
    if (!ok && JS_IsExceptionPending(cx)) {
      // Inside a native handler, a caller that asked for it gets the exception
      // thrown on into the calling script.
      if (rethrow_ && engine->native_depth() > 0) return nullptr;
      exception_ = engine->TakePendingException();
    }
  }
  // Wrapped while the context scope is still open, so the result goes to the context the call ran
  // in.
  if (ok) return WrapResult(result);
  // With rethrow set and no handler running, the exception is stored but not reported.
  if (exception_ && !rethrow_) {
    V8ContextImpl* where = call_context ? call_context : engine->CurrentContext();
    // The report needs some context to belong to; the one this function came from is the last
    // choice.
    if (!where) where = context_;
    engine->ReportUncaught(where, exception_);
  }
  return nullptr;
}

}  // namespace cefimpl

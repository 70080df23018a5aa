#include "spidermonkey/native_function.h"

#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <jsfriendapi.h>

#include "spidermonkey/v8_context_impl.h"
#include "spidermonkey/v8_value_impl.h"

namespace cefimpl {

namespace {

// What a native function or accessor object keeps on the native side. It lives
// in a reserved slot of a small holder object whose finalizer hands it back to
// the engine thread.
struct HandlerData : public EngineOwned {
  JsEngine* engine;
  CefRefPtr<CefV8Handler> handler;
  CefString name;
};

struct AccessorData : public EngineOwned {
  JsEngine* engine;
  CefRefPtr<CefV8Accessor> accessor;
};

template <class Data>
void FinalizeHolder(JS::GCContext* gcx, JSObject* obj) {
  (void)gcx;
  Data* data = JS::GetMaybePtrFromReservedSlot<Data>(obj, 0);
  // Releasing the handler may drop engine roots, which is not allowed inside
  // a collection: the engine deletes it afterwards.
  if (data) data->engine->Defer(data);
}

const JSClassOps kHandlerHolderOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FinalizeHolder<HandlerData>,
    nullptr, nullptr, nullptr};
const JSClass kHandlerHolderClass = {
    "NativeHandler", JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
    &kHandlerHolderOps, nullptr, nullptr, nullptr};

const JSClassOps kAccessorObjectOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FinalizeHolder<AccessorData>,
    nullptr, nullptr, nullptr};
const JSClass kAccessorObjectClass = {
    "Object", JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE, &kAccessorObjectOps,
    nullptr, nullptr, nullptr};

// Slots of the functions.
constexpr size_t kHolderSlot = 0;    // native function: the holder object
constexpr size_t kOwnerSlot = 0;     // getter/setter: the accessor object
constexpr size_t kPropertySlot = 1;  // getter/setter: the property name

// The context whose script made the call: the scripted caller's global, or
// for a call made from native code the context it runs in.
V8ContextImpl* CallerContext(JSContext* cx, JsEngine* engine) {
  if (JSObject* global = JS::GetScriptedCallerGlobal(cx)) {
    if (V8ContextImpl* context = V8ContextImpl::FromGlobal(global)) return context;
  }
  if (V8ContextImpl* context = engine->CurrentContext()) return context;
  return V8ContextImpl::FromRealm(JS::GetCurrentRealmOrNull(cx));
}

// The receiver as V8 gives it to native callbacks: a plain call (no `this`)
// receives the function's global, as a sloppy-mode function would.
CefRefPtr<CefV8Value> WrapReceiver(JSContext* cx, JsEngine* engine, const JS::CallArgs& args,
                                   V8ContextImpl* context) {
  JS::RootedValue self(cx, args.thisv());
  if (self.isNullOrUndefined()) {
    JSObject* global = JS::CurrentGlobalOrNull(cx);
    if (!global) return V8ValueImpl::Wrap(engine, self, context);
    V8ContextImpl* own = V8ContextImpl::FromGlobal(global);
    if (own && own->IsValid()) return own->GlobalWrapper();
    self.setObject(*global);
  }
  return V8ValueImpl::Wrap(engine, self, context);
}

// The call's arguments as values, in a list borrowed from the engine.
class WrappedArguments {
 public:
  WrappedArguments(JsEngine* engine, const JS::CallArgs& args, V8ContextImpl* context)
      : engine_(engine), list_(engine->BorrowArguments()) {
    for (unsigned i = 0; i < args.length(); ++i)
      list_->push_back(V8ValueImpl::Wrap(engine, args[i], context));
  }
  ~WrappedArguments() { engine_->ReturnArguments(list_); }
  WrappedArguments(const WrappedArguments&) = delete;
  WrappedArguments& operator=(const WrappedArguments&) = delete;
  const CefV8ValueList& list() const { return *list_; }

 private:
  JsEngine* engine_;
  CefV8ValueList* list_;
};

// Ends a native call: keeps an exception a nested call left pending; a call
// the handler did not take gives `undefined` whatever it left in `exception`
// and `retval`; otherwise throws the exception text as an Error or returns
// `retval`.
bool FinishCall(JSContext* cx, const JS::CallArgs& args, bool handled, const CefString& exception,
                const CefRefPtr<CefV8Value>& retval) {
  if (!handled) {
    if (JS_IsExceptionPending(cx)) return false;
    args.rval().setUndefined();
    return true;
  }
  if (!exception.empty()) {
    JS_ClearPendingException(cx);
    JS_ReportErrorUTF8(cx, "%s", exception.ToString().c_str());
    return false;
  }
  if (JS_IsExceptionPending(cx)) return false;
  JS::RootedValue result(cx);
  if (retval) V8ValueImpl::Unwrap(retval, &result);
  args.rval().set(result);
  return true;
}

bool CallHandler(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JsEngine* engine = JsEngine::Current();
  JSObject* holder = &js::GetFunctionNativeReserved(&args.callee(), kHolderSlot).toObject();
  HandlerData* data = JS::GetMaybePtrFromReservedSlot<HandlerData>(holder, 0);
  if (!engine || !data) {
    args.rval().setUndefined();
    return true;
  }
  V8ContextImpl* caller = CallerContext(cx, engine);
  ContextScope scope(engine, caller, false);
  NativeCallScope native(engine);
  // The function being called cannot be collected during the call, so its
  // reference keeps the handler.
  CefV8Handler* handler = data->handler.get();
  CefRefPtr<CefV8Value> self = WrapReceiver(cx, engine, args, caller);
  WrappedArguments arguments(engine, args, caller);
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  bool handled = handler->Execute(data->name, self, arguments.list(), retval, exception);
  return FinishCall(cx, args, handled, exception, retval);
}

AccessorData* AccessorOf(JSObject* owner) {
  if (JS::GetClass(owner) != &kAccessorObjectClass) return nullptr;
  return JS::GetMaybePtrFromReservedSlot<AccessorData>(owner, 0);
}

// Getter (argc 0) and setter (argc 1) of an accessor property.
bool CallAccessor(JSContext* cx, unsigned argc, JS::Value* vp, bool setter) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JsEngine* engine = JsEngine::Current();
  JSObject* owner = &js::GetFunctionNativeReserved(&args.callee(), kOwnerSlot).toObject();
  JSString* name = js::GetFunctionNativeReserved(&args.callee(), kPropertySlot).toString();
  AccessorData* data = AccessorOf(owner);
  args.rval().setUndefined();
  if (!engine || !data) return true;
  V8ContextImpl* caller = CallerContext(cx, engine);
  ContextScope scope(engine, caller, false);
  NativeCallScope native(engine);
  CefRefPtr<CefV8Accessor> accessor = data->accessor;
  CefString property(JsStringToUTF16(cx, name));
  CefRefPtr<CefV8Value> self = WrapReceiver(cx, engine, args, caller);
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  bool handled;
  if (setter) {
    CefRefPtr<CefV8Value> value =
        V8ValueImpl::Wrap(engine, args.length() ? args[0] : JS::UndefinedHandleValue, caller);
    handled = accessor->Set(property, self, value, exception);
  } else {
    handled = accessor->Get(property, self, retval, exception);
  }
  return FinishCall(cx, args, handled, exception, retval);
}

bool AccessorGetter(JSContext* cx, unsigned argc, JS::Value* vp) {
  return CallAccessor(cx, argc, vp, false);
}

bool AccessorSetter(JSContext* cx, unsigned argc, JS::Value* vp) {
  return CallAccessor(cx, argc, vp, true);
}

JSObject* NewFunctionNamed(JSContext* cx, JSNative native, unsigned nargs,
                           JS::HandleString name) {
  JS::RootedId id(cx);
  if (!JS_StringToId(cx, name, &id)) return nullptr;
  JSFunction* fun = js::NewFunctionByIdWithReserved(cx, native, nargs, 0, id);
  return fun ? JS_GetFunctionObject(fun) : nullptr;
}

}  // namespace

JSObject* NewNativeFunction(JsEngine* engine, const CefString& name,
                            CefRefPtr<CefV8Handler> handler) {
  JSContext* cx = engine->cx();
  JS::RootedString js_name(cx, JS_AtomizeUCStringN(cx, name.c_str(), name.length()));
  if (!js_name) return nullptr;
  JS::RootedObject holder(cx, JS_NewObject(cx, &kHandlerHolderClass));
  if (!holder) return nullptr;
  HandlerData* data = new HandlerData;
  data->engine = engine;
  data->handler = handler;
  data->name = name;
  JS::SetReservedSlot(holder, 0, JS::PrivateValue(data));
  JSObject* fun = NewFunctionNamed(cx, CallHandler, 0, js_name);
  if (!fun) return nullptr;
  js::SetFunctionNativeReserved(fun, kHolderSlot, JS::ObjectValue(*holder));
  return fun;
}

CefRefPtr<CefV8Handler> HandlerOfFunction(JSObject* function) {
  if (!JS_IsNativeFunction(function, CallHandler)) return nullptr;
  JSObject* holder = &js::GetFunctionNativeReserved(function, kHolderSlot).toObject();
  HandlerData* data = JS::GetMaybePtrFromReservedSlot<HandlerData>(holder, 0);
  return data ? data->handler : nullptr;
}

JSObject* NewAccessorObject(JsEngine* engine, CefRefPtr<CefV8Accessor> accessor) {
  JSContext* cx = engine->cx();
  JSObject* obj = JS_NewObject(cx, &kAccessorObjectClass);
  if (!obj) return nullptr;
  AccessorData* data = new AccessorData;
  data->engine = engine;
  data->accessor = accessor;
  JS::SetReservedSlot(obj, 0, JS::PrivateValue(data));
  return obj;
}

bool DefineAccessorProperty(JsEngine* engine, JS::HandleObject object, const CefString& name,
                            unsigned flags) {
  if (!AccessorOf(object)) return false;
  JSContext* cx = engine->cx();
  JS::RootedString js_name(cx, JS_NewUCStringCopyN(cx, name.c_str(), name.length()));
  if (!js_name) return false;
  JS::RootedObject getter(cx, NewFunctionNamed(cx, AccessorGetter, 0, js_name));
  JS::RootedObject setter(cx, NewFunctionNamed(cx, AccessorSetter, 1, js_name));
  if (!getter || !setter) return false;
  for (JSObject* fun : {getter.get(), setter.get()}) {
    js::SetFunctionNativeReserved(fun, kOwnerSlot, JS::ObjectValue(*object));
    js::SetFunctionNativeReserved(fun, kPropertySlot, JS::StringValue(js_name));
  }
  // An accessor property has no writable state: READONLY does not apply.
  return JS_DefineUCProperty(cx, object, name.c_str(), name.length(), getter, setter,
                             flags & ~JSPROP_READONLY);
}

}  // namespace cefimpl

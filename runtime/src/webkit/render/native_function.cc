/*
 * Exposes CefV8Handler and CefV8Accessor objects to script as instances of two JavaScriptCore
 * classes, each with a NativeData as its private data. A call from script enters CallNative, which
 * wraps the receiver and arguments, pushes the function's context, dispatches on the data's kind
 * and turns the outcome into a result or an exception. Accessor objects are not callable
 * themselves: DefineAccessorProperty gives each key its own getter and setter functions, which go
 * through the same path. The data belongs to its object until Finalize hands it over for deletion.
 */
#include "webkit/render/native_function.h"

#include <vector>

#include "webkit/render/jsc_engine.h"
#include "webkit/render/jsc_string.h"
#include "webkit/render/v8_context_impl.h"
#include "webkit/render/v8_value_impl.h"

namespace runtime::webkit {

namespace {

// The private data of a native function, an accessor's getter or setter, or
// an accessor object.
struct NativeData : public EngineOwned {
  // FUNCTION uses `handler`. GETTER and SETTER use `accessor`, with `name` as the property's key.
  // ACCESSOR_OBJECT only carries the accessor that later getters and setters copy.
  enum Kind { FUNCTION, GETTER, SETTER, ACCESSOR_OBJECT };
  Kind kind;
  CefString name;
  CefRefPtr<CefV8Handler> handler;
  CefRefPtr<CefV8Accessor> accessor;
};

void Finalize(JSObjectRef object) {
  NativeData* data = static_cast<NativeData*>(JSObjectGetPrivate(object));
  if (!data) return;
  JscEngine* engine = JscEngine::Current();
  // Without an engine on this thread there is no queue to wait in, so the data is deleted on the
  // spot.
  if (engine)
    engine->DeferFromFinalizer(data);
  else
    delete data;
}

// The context a native call runs in: the function's own realm (the engine
// gives a native function no view of its caller's).
V8ContextImpl* CallContext(JSContextRef ctx) {
  V8ContextImpl* context = V8ContextImpl::FromJS(ctx);
  return context && context->IsValid() ? context : nullptr;
}

JSValueRef CallNative(JSContextRef ctx, JSObjectRef function, JSObjectRef receiver, size_t argc,
                      const JSValueRef argv[], JSValueRef* exception) {
  JscEngine* engine = JscEngine::Current();
  NativeData* data = static_cast<NativeData*>(JSObjectGetPrivate(function));
  V8ContextImpl* context = CallContext(ctx);
  // A function can outlive its context's validity. It then answers undefined and its handler is
  // not called.
  if (!engine || !engine->running() || !data || !context) return JSValueMakeUndefined(ctx);

  CefRefPtr<CefV8Value> object =
      V8ValueImpl::Wrap(engine, receiver ? receiver : context->global_object(), context);
  CefV8ValueList arguments;
  arguments.reserve(argc);
  for (size_t i = 0; i < argc; ++i)
    arguments.push_back(V8ValueImpl::Wrap(engine, argv[i], context));

  CefRefPtr<CefV8Value> retval;
  CefString error;
  bool handled = false;
  // The engine has one slot for a pending exception, and this call may be nested in another native
  // call that has already filled it. Emptying the slot first means that whatever is found there
  // after the handler was left by this call; the outer exception is then put back.
  JSValueRef outer_pending = engine->TakePendingException();
  // Pushed as not entered, so the context becomes the current one while EnteredContext still names
  // the innermost explicit entry.
  engine->Push(context, false);
  engine->set_native_depth(engine->native_depth() + 1);
  switch (data->kind) {
    case NativeData::FUNCTION:
      handled = data->handler->Execute(data->name, object, arguments, retval, error);
      break;
    case NativeData::GETTER:
      handled = data->accessor->Get(data->name, object, retval, error);
      break;
    case NativeData::SETTER:
      // Script can fetch the setter from its property descriptor and call it without arguments;
      // the accessor then gets undefined.
      handled = data->accessor->Set(
          data->name, object, arguments.empty() ? CefV8Value::CreateUndefined() : arguments[0],
          error);
      break;
    case NativeData::ACCESSOR_OBJECT: break;
  }
  engine->set_native_depth(engine->native_depth() - 1);
  engine->Pop();
  JSValueRef rethrown = engine->TakePendingException();
  engine->SetPendingException(outer_pending);

  // The order decides which outcome wins: a rethrown exception, then a refusal, then an error
  // text, then the return value. A handler that returns true with both a retval of 5 and the error
  // "bad" makes script see an Error with the message "bad", and the 5 is dropped.
  if (rethrown) {
    *exception = rethrown;
    return JSValueMakeUndefined(ctx);
  }
  // A call the handler did not take gives undefined, whatever it left behind.
  if (!handled) return JSValueMakeUndefined(ctx);
  if (!error.empty()) {
    JSValueRef message = MakeString(ctx, error);
    *exception = JSObjectMakeError(ctx, 1, &message, nullptr);
    return JSValueMakeUndefined(ctx);
  }
  JSValueRef result = retval ? V8ValueImpl::Unwrap(retval) : nullptr;
  return result ? result : JSValueMakeUndefined(ctx);
}

JSObjectRef MakeNative(JscEngine* engine, V8ContextImpl* context, NativeData* data) {
  JSContextRef ctx = context && context->ctx() ? context->ctx() : engine->anchor();
  // From here the new object owns `data`, which Finalize gives up when the object is collected.
  JSObjectRef fn = JSObjectMake(ctx, engine->function_class(), data);
  // Before the prototype: Function.prototype's read-only name would refuse it.
  JsString key("name");
  JSObjectSetProperty(ctx, fn, key.get(), MakeString(ctx, data->name),
                      kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum, nullptr);
  // Function.prototype, so that call, apply and bind work as on any function.
  if (JSObjectRef proto = context ? context->function_prototype() : nullptr)
    JSObjectSetPrototype(ctx, fn, proto);
  return fn;
}

}  // namespace

JSClassRef CreateFunctionClass() {
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = "Function";
  // Getters and setters are instances of this class too, so belonging to it does not prove that an
  // object has a handler.
  definition.finalize = Finalize;
  definition.callAsFunction = CallNative;
  return JSClassCreate(&definition);
}

JSClassRef CreateAccessorClass() {
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  // No callAsFunction here, so an instance cannot be called. Scripts see an ordinary class name,
  // while the separate class lets DefineAccessorProperty recognise its own objects.
  definition.className = "Object";
  definition.finalize = Finalize;
  return JSClassCreate(&definition);
}

JSObjectRef MakeNativeFunction(JscEngine* engine, V8ContextImpl* context, const CefString& name,
                               CefRefPtr<CefV8Handler> handler) {
  NativeData* data = new NativeData;
  data->kind = NativeData::FUNCTION;
  data->name = name;
  data->handler = handler;
  return MakeNative(engine, context, data);
}

CefRefPtr<CefV8Handler> NativeFunctionHandler(JscEngine* engine, JSValueRef value) {
  JSContextRef ctx = engine->anchor();
  // The class is checked before the private pointer is read, since an object of another class
  // could hold data of another type. The kind check then turns away getters and setters.
  if (!JSValueIsObjectOfClass(ctx, value, engine->function_class())) return nullptr;
  NativeData* data = static_cast<NativeData*>(JSObjectGetPrivate(const_cast<JSObjectRef>(value)));
  return data && data->kind == NativeData::FUNCTION ? data->handler : nullptr;
}

JSObjectRef MakeAccessorObject(JscEngine* engine, JSContextRef ctx,
                               CefRefPtr<CefV8Accessor> accessor) {
  NativeData* data = new NativeData;
  data->kind = NativeData::ACCESSOR_OBJECT;
  data->accessor = accessor;
  return JSObjectMake(ctx, engine->accessor_class(), data);
}

bool DefineAccessorProperty(JscEngine* engine, JSContextRef ctx, JSObjectRef object,
                            const CefString& key, CefV8PropertyAttribute attribute) {
  if (!JSValueIsObjectOfClass(ctx, object, engine->accessor_class())) return false;
  NativeData* owner = static_cast<NativeData*>(JSObjectGetPrivate(object));
  JSObjectRef define = engine->define_accessor();
  if (!owner || !define) return false;
  V8ContextImpl* context = V8ContextImpl::FromJS(ctx);
  // Each function gets a NativeData of its own with its own reference to the accessor, so it keeps
  // working after the accessor object is collected.
  auto make = [&](NativeData::Kind kind) {
    NativeData* data = new NativeData;
    data->kind = kind;
    data->name = key;
    data->accessor = owner->accessor;
    return MakeNative(engine, context, data);
  };
  // The attributes state what is forbidden and the descriptor what is allowed, hence the
  // negations. READONLY together with DONTENUM gives an undefined setter, enumerable false and
  // configurable true.
  JSValueRef args[6] = {
      object,
      MakeString(ctx, key),
      make(NativeData::GETTER),
      (attribute & V8_PROPERTY_ATTRIBUTE_READONLY) ? JSValueMakeUndefined(ctx)
                                                   : make(NativeData::SETTER),
      JSValueMakeBoolean(ctx, !(attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM)),
      JSValueMakeBoolean(ctx, !(attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE)),
  };
  JSValueRef exception = nullptr;
  // Object.defineProperty throws when the key already exists and is not configurable, so defining
  // a DONTDELETE key a second time returns false.
  JSObjectCallAsFunction(ctx, define, nullptr, 6, args, &exception);
  return exception == nullptr;
}

}  // namespace runtime::webkit

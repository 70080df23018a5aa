// Native functions (CefV8Handler) and accessor objects (CefV8Accessor) as
// JavaScriptCore class instances. Their handler or accessor is released on
// the renderer thread after the engine collects the object.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_NATIVE_FUNCTION_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_NATIVE_FUNCTION_H_

#include <JavaScriptCore/JavaScript.h>

#include "runtime/cef_v8.h"

namespace runtime::webkit {

class JscEngine;
class V8ContextImpl;

JSClassRef CreateFunctionClass();
JSClassRef CreateAccessorClass();

// A function called `name` made in `context` (null: the engine's anchor).
JSObjectRef MakeNativeFunction(JscEngine* engine, V8ContextImpl* context, const CefString& name,
                               CefRefPtr<CefV8Handler> handler);
// The handler behind a native function, or null.
CefRefPtr<CefV8Handler> NativeFunctionHandler(JscEngine* engine, JSValueRef value);

JSObjectRef MakeAccessorObject(JscEngine* engine, JSContextRef ctx,
                               CefRefPtr<CefV8Accessor> accessor);
// Defines `key` on an accessor object as a property served by its accessor.
// False for other objects.
bool DefineAccessorProperty(JscEngine* engine, JSContextRef ctx, JSObjectRef object,
                            const CefString& key, CefV8PropertyAttribute attribute);

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_NATIVE_FUNCTION_H_

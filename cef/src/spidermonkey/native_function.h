// JavaScript functions and accessor properties served by native handlers.
#ifndef ZENNO_CEF_SRC_SPIDERMONKEY_NATIVE_FUNCTION_H_
#define ZENNO_CEF_SRC_SPIDERMONKEY_NATIVE_FUNCTION_H_

#include <jsapi.h>

#include "cef_v8.h"
#include "spidermonkey/js_engine.h"

namespace cefimpl {

// A function called `name` whose calls go to `handler`. The function holds
// the handler until the engine collects it; the release happens afterwards on
// the engine thread, outside the collection.
JSObject* NewNativeFunction(JsEngine* engine, const CefString& name,
                            CefRefPtr<CefV8Handler> handler);
// The handler of a function made by NewNativeFunction, else null.
CefRefPtr<CefV8Handler> HandlerOfFunction(JSObject* function);

// A plain object whose accessor properties go to `accessor`.
JSObject* NewAccessorObject(JsEngine* engine, CefRefPtr<CefV8Accessor> accessor);
// Defines property `name` of an object made by NewAccessorObject as a getter
// and setter pair served by its accessor. False for any other object.
bool DefineAccessorProperty(JsEngine* engine, JS::HandleObject object, const CefString& name,
                            unsigned flags);

}  // namespace cefimpl

#endif  // ZENNO_CEF_SRC_SPIDERMONKEY_NATIVE_FUNCTION_H_

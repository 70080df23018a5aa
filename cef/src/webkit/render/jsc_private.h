// Entry points that libjavascriptcoregtk exports without installing their
// declarations (JSBasePrivate.h, JSContextRefPrivate.h).
#ifndef ZENNO_CEF_SRC_WEBKIT_RENDER_JSC_PRIVATE_H_
#define ZENNO_CEF_SRC_WEBKIT_RENDER_JSC_PRIVATE_H_

#include <JavaScriptCore/JavaScript.h>

extern "C" {
// A full collection and sweep before returning; JSGarbageCollect only hints.
JS_EXPORT void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);
// `function` is called with (promise, reason) for each rejection still
// unhandled when the microtask queue has been drained.
JS_EXPORT void JSGlobalContextSetUnhandledRejectionCallback(JSGlobalContextRef ctx,
                                                            JSObjectRef function,
                                                            JSValueRef* exception);
}

#endif  // ZENNO_CEF_SRC_WEBKIT_RENDER_JSC_PRIVATE_H_

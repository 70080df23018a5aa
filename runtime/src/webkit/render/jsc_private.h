// Entry points that libjavascriptcoregtk exports without installing their
// declarations (JSBasePrivate.h, JSContextRefPrivate.h, JSCContextPrivate.h).
// None is part of its stable interface: a WebKitGTK upgrade that drops,
// renames or retypes one breaks the build (the modules link with -z defs),
// or, against an installed build, the helper's loading into the web process
// (an undefined symbol), and a changed meaning would go unnoticed until the
// tests that use them fail.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_JSC_PRIVATE_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_JSC_PRIVATE_H_

#include <JavaScriptCore/JavaScript.h>
#include <jsc/jsc.h>

extern "C" {
// A full collection and sweep before returning; JSGarbageCollect only hints.
JS_EXPORT void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);
// `function` is called with (promise, reason) for each rejection still
// unhandled when the microtask queue has been drained.
JS_EXPORT void JSGlobalContextSetUnhandledRejectionCallback(JSGlobalContextRef ctx,
                                                            JSObjectRef function,
                                                            JSValueRef* exception);
}

// The C API's context under a GObject one. The GObject API offers no way from
// a JSCContext (what webkit_frame_get_js_context gives) to the JSGlobalContextRef
// the render side is written on. A C++ symbol of the library, so declared
// outside extern "C".
JSGlobalContextRef jscContextGetJSContext(JSCContext* context);

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_JSC_PRIVATE_H_

// What a page gets from the in-process runtime, which has no browser engine
// to give it: console, timers on the renderer loop, and the report of promise
// rejections nobody handled.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_PAGE_GLOBALS_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_PAGE_GLOBALS_H_

#include "runtime/cef_v8.h"

namespace runtime::webkit {

class RenderHost;
class V8ContextImpl;

// Makes console.log/info/debug (and warn/error, as errors) report to the
// host's client with the caller's position, keeping an existing console's
// own behaviour after it. `context` is entered.
void InstallConsole(RenderHost* host, CefRefPtr<CefV8Context> context);

// Installs window, console, setTimeout/clearTimeout/setInterval/clearInterval and the
// rejection report on `context` (entered). Console lines and exceptions go
// to the host's client.
void InstallPageGlobals(RenderHost* host, CefRefPtr<CefV8Context> context);

// Before `context`'s global is let go: the engine roots a global's rejection
// callback, and a callback of the global's own realm would keep the global,
// and everything it references, alive until the engine stops.
void ReleasePageGlobals(RenderHost* host, V8ContextImpl* context);

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_PAGE_GLOBALS_H_

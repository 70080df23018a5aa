// The render process on WebKit: what a web process extension module runs.
//
// It binds TID_RENDERER to the web process's GLib main loop (and starts
// TID_IO), starts the JavaScriptCore render side in WebKit's own engine, and
// maps WebKit's pages and frames onto CEF browsers and frames: a page is a
// browser, `window-object-cleared` of the default script world gives each
// frame's new document its context, process messages and console lines
// travel as WebKit user messages. The application's render-process handler
// gets the callbacks a CEF render process gives it.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_WEB_PROCESS_WEB_PROCESS_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_WEB_PROCESS_WEB_PROCESS_H_

#include <webkit2/webkit-web-extension.h>

#include "runtime/cef_app.h"

namespace runtime::webkit {

// Starts the render side in this web process for `application`; call once,
// from the module's initializer. Returns false when the runtime could not start.
bool StartWebProcess(WebKitWebExtension* extension, CefRefPtr<CefApp> application);

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_WEB_PROCESS_WEB_PROCESS_H_

// Custom schemes of the UI process: a request WebKit makes for a scheme with
// a registered CefSchemeHandlerFactory is served by the factory's
// CefResourceHandler, driven on TID_IO the way CEF drives it. The body is
// streamed: WebKit reads the request's input stream, each read asks the
// handler for one piece, and nothing more of the resource is held.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_SCHEME_BRIDGE_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_SCHEME_BRIDGE_H_

#include <webkit2/webkit2.h>

namespace runtime::webkit {

// Registers every scheme that has a factory now with `context`, as secure
// and CORS-enabled (pages of the scheme fetch from it).
void RegisterSchemes(WebKitWebContext* context);

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_SCHEME_BRIDGE_H_

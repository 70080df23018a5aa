// The network error code of a failed WebKit load, as CEF would name it.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_LOAD_ERROR_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_LOAD_ERROR_H_

#include <glib.h>

#include "runtime/cef_urlrequest.h"

namespace runtime::webkit {

// WebKit reports a failed load as a GError of its own domains or of the
// layer below it (GIO for files and sockets, the resolver, TLS); ERR_FAILED
// for an error none of them explains.
cef_errorcode_t LoadErrorCode(const GError* error);

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_LOAD_ERROR_H_

/*
 * Turns a GError into one CEF error code by its domain first, since code numbers mean something
 * only within their domain, then by its code where the domain alone does not settle it.
 */
#include "webkit/browser/load_error.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace runtime::webkit {

namespace {

cef_errorcode_t IoErrorCode(int code) {
  switch (code) {
    case G_IO_ERROR_NOT_FOUND: return ERR_FILE_NOT_FOUND;
    case G_IO_ERROR_PERMISSION_DENIED: return ERR_ACCESS_DENIED;
    case G_IO_ERROR_IS_DIRECTORY: return ERR_FILE_NOT_FOUND;
    case G_IO_ERROR_TIMED_OUT: return ERR_TIMED_OUT;
    case G_IO_ERROR_CANCELLED: return ERR_ABORTED;
    case G_IO_ERROR_CONNECTION_REFUSED: return ERR_CONNECTION_REFUSED;
    // GIO gives a broken pipe this same value, so it lands here too.
    case G_IO_ERROR_CONNECTION_CLOSED: return ERR_CONNECTION_CLOSED;
    case G_IO_ERROR_HOST_UNREACHABLE: return ERR_ADDRESS_UNREACHABLE;
    case G_IO_ERROR_NETWORK_UNREACHABLE: return ERR_INTERNET_DISCONNECTED;
    case G_IO_ERROR_HOST_NOT_FOUND: return ERR_NAME_NOT_RESOLVED;
    case G_IO_ERROR_INVALID_ARGUMENT: return ERR_INVALID_ARGUMENT;
    case G_IO_ERROR_NOT_SUPPORTED: return ERR_NOT_IMPLEMENTED;
    default: return ERR_FAILED;
  }
}

}  // namespace

cef_errorcode_t LoadErrorCode(const GError* error) {
  // Checked first, as the lines below read through the pointer.
  if (!error) return ERR_FAILED;
  if (error->domain == G_IO_ERROR) return IoErrorCode(error->code);
  // The code is not looked at: a temporary resolver failure counts the same as an unknown name.
  if (error->domain == G_RESOLVER_ERROR) return ERR_NAME_NOT_RESOLVED;
  if (error->domain == G_TLS_ERROR) return ERR_SSL_PROTOCOL_ERROR;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED: return ERR_ABORTED;
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: return ERR_FILE_NOT_FOUND;
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: return ERR_UNKNOWN_URL_SCHEME;
      default: return ERR_FAILED;
    }
  }
  // An ignored policy decision ends a load this way. OnLoadFailed drops ERR_ABORTED once a page
  // has committed, so a refused navigation leaves that page without an error report.
  if (error->domain == WEBKIT_POLICY_ERROR &&
      error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
    return ERR_ABORTED;
  return ERR_FAILED;
}

}  // namespace runtime::webkit

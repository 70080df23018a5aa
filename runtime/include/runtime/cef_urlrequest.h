// Requests made outside any page (downloads), on HTTP(S) through libcurl.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_URLREQUEST_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_URLREQUEST_H_

#include <cstddef>
#include "runtime/cef_types.h"

#include "runtime/cef_base.h"
#include "runtime/cef_callback.h"
#include "runtime/cef_request.h"
#include "runtime/cef_response.h"
#include "runtime/cef_string.h"

enum cef_urlrequest_status_t {
  UR_UNKNOWN = 0,
  UR_SUCCESS,
  // Still in progress.
  UR_IO_PENDING,
  // Cancel was called.
  UR_CANCELED,
  // Failed; GetRequestError says why.
  UR_FAILED,
};

// Network error codes (the values CEF reports).
enum cef_errorcode_t {
  ERR_NONE = 0,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_INVALID_ARGUMENT = -4,
  ERR_INVALID_HANDLE = -5,
  ERR_FILE_NOT_FOUND = -6,
  ERR_TIMED_OUT = -7,
  ERR_FILE_TOO_BIG = -8,
  ERR_UNEXPECTED = -9,
  ERR_ACCESS_DENIED = -10,
  ERR_NOT_IMPLEMENTED = -11,
  ERR_CONNECTION_CLOSED = -100,
  ERR_CONNECTION_RESET = -101,
  ERR_CONNECTION_REFUSED = -102,
  ERR_CONNECTION_ABORTED = -103,
  ERR_CONNECTION_FAILED = -104,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_INTERNET_DISCONNECTED = -106,
  ERR_SSL_PROTOCOL_ERROR = -107,
  ERR_ADDRESS_INVALID = -108,
  ERR_ADDRESS_UNREACHABLE = -109,
  ERR_CERT_COMMON_NAME_INVALID = -200,
  ERR_CERT_DATE_INVALID = -201,
  ERR_CERT_AUTHORITY_INVALID = -202,
  ERR_INVALID_URL = -300,
  ERR_DISALLOWED_URL_SCHEME = -301,
  ERR_UNKNOWN_URL_SCHEME = -302,
  ERR_TOO_MANY_REDIRECTS = -310,
  ERR_UNSAFE_REDIRECT = -311,
  ERR_INVALID_RESPONSE = -320,
  ERR_EMPTY_RESPONSE = -324,
  ERR_RESPONSE_HEADERS_TOO_BIG = -325,
  // A document answered with an HTTP status of 400 or above.
  ERR_HTTP_RESPONSE_CODE_FAILURE = -379,
};

class CefURLRequestClient;

class CefURLRequest : public virtual CefBase {
 public:
  typedef cef_urlrequest_status_t Status;
  typedef cef_errorcode_t ErrorCode;

  // Starts the request at once. The client's methods are called on the thread
  // that calls Create, which must be one of the runtime's named threads. The
  // request follows redirects; the body goes to OnDownloadData piece by piece.
  // Returns null when the request cannot be started (no URL, or not on a named
  // thread); an unsupported scheme fails with ERR_UNKNOWN_URL_SCHEME through the
  // client instead.
  static CefRefPtr<CefURLRequest> Create(CefRefPtr<CefRequest> request,
                                         CefRefPtr<CefURLRequestClient> client);

  // A read-only copy of the request as started.
  virtual CefRefPtr<CefRequest> GetRequest() = 0;
  virtual CefRefPtr<CefURLRequestClient> GetClient() = 0;
  virtual Status GetRequestStatus() = 0;
  // ERR_NONE unless the status is UR_CANCELED or UR_FAILED.
  virtual ErrorCode GetRequestError() = 0;
  // The response once its headers have arrived, else null.
  virtual CefRefPtr<CefResponse> GetResponse() = 0;
  // Stops the request; OnRequestComplete follows with UR_CANCELED unless the
  // request had already completed. Call it on the creating thread.
  virtual void Cancel() = 0;
};

class CefURLRequestClient : public virtual CefBase {
 public:
  // Once per request, last.
  virtual void OnRequestComplete(CefRefPtr<CefURLRequest> request) = 0;
  virtual void OnUploadProgress(CefRefPtr<CefURLRequest> request, uint64 current, uint64 total) = 0;
  // total is -1 when the length is unknown.
  virtual void OnDownloadProgress(CefRefPtr<CefURLRequest> request, uint64 current,
                                  uint64 total) = 0;
  virtual void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data,
                              size_t data_length) = 0;
  // An authentication challenge. Returning false fails the request at once.
  virtual bool GetAuthCredentials(bool isProxy, const CefString& host, int port,
                                  const CefString& realm, const CefString& scheme,
                                  CefRefPtr<CefAuthCallback> callback) = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_URLREQUEST_H_

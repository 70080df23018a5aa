// A handler that produces the response of one resource request. The runtime
// drives it on TID_IO: ProcessRequest; after the handler's callback->Continue(),
// GetResponseHeaders; then ReadResponse until it returns false (or the declared
// length has been read); Cancel when the load is abandoned before that.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RESOURCE_HANDLER_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RESOURCE_HANDLER_H_

#include "runtime/cef_types.h"

#include "runtime/cef_base.h"
#include "runtime/cef_callback.h"
#include "runtime/cef_request.h"
#include "runtime/cef_response.h"
#include "runtime/cef_string.h"

// A cookie, as the cookie questions of a handler see it.
struct CefCookie {
  CefString name;
  CefString value;
  CefString domain;
  CefString path;
  bool secure = false;
  bool httponly = false;
};

class CefResourceHandler : public virtual CefBase {
 public:
  // Returns true to handle the request and call callback->Continue() once the
  // headers are available (now or later, from any thread); false refuses it.
  virtual bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) = 0;
  // Status, MIME type and headers; response_length -1 when unknown. A non-empty
  // redirectUrl redirects the load there.
  virtual void GetResponseHeaders(CefRefPtr<CefResponse> response, int64& response_length,
                                  CefString& redirectUrl) = 0;
  // Copies up to bytes_to_read bytes to data_out. True with bytes_read > 0 gives
  // data; true with bytes_read 0 means more comes later through callback->Continue();
  // false ends the response.
  virtual bool ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                            CefRefPtr<CefCallback> callback) = 0;
  virtual bool CanGetCookie(const CefCookie& /*cookie*/) { return true; }
  virtual bool CanSetCookie(const CefCookie& /*cookie*/) { return true; }
  virtual void Cancel() = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RESOURCE_HANDLER_H_

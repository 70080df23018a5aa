// The response to a resource request: status, MIME type and headers.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RESPONSE_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RESPONSE_H_

#include <map>

#include "runtime/cef_base.h"
#include "runtime/cef_string.h"

class CefResponse : public virtual CefBase {
 public:
  typedef std::multimap<CefString, CefString> HeaderMap;

  // A new, writable response with status 0 and no MIME type.
  static CefRefPtr<CefResponse> Create();

  virtual bool IsReadOnly() = 0;
  virtual int GetStatus() = 0;
  virtual void SetStatus(int status) = 0;
  virtual CefString GetStatusText() = 0;
  virtual void SetStatusText(const CefString& statusText) = 0;
  virtual CefString GetMimeType() = 0;
  virtual void SetMimeType(const CefString& mimeType) = 0;
  // The first header of that name (compared without regard to case), or empty.
  virtual CefString GetHeader(const CefString& name) = 0;
  virtual void GetHeaderMap(HeaderMap& headerMap) = 0;
  virtual void SetHeaderMap(const HeaderMap& headerMap) = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RESPONSE_H_

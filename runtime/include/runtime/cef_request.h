// A resource request: URL, method, headers and load flags.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_REQUEST_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_REQUEST_H_

#include <map>

#include "runtime/cef_base.h"
#include "runtime/cef_string.h"

// Load flags of a request (bit values as CEF's).
enum cef_urlrequest_flags_t {
  UR_FLAG_NONE = 0,
  // Neither read from nor write to the cache.
  UR_FLAG_SKIP_CACHE = 1 << 0,
  UR_FLAG_ALLOW_CACHED_CREDENTIALS = 1 << 1,
  UR_FLAG_ALLOW_COOKIES = 1 << 2,
  UR_FLAG_REPORT_UPLOAD_PROGRESS = 1 << 3,
  UR_FLAG_REPORT_LOAD_TIMING = 1 << 4,
  UR_FLAG_REPORT_RAW_HEADERS = 1 << 5,
  UR_FLAG_NO_DOWNLOAD_DATA = 1 << 6,
  UR_FLAG_NO_RETRY_ON_5XX = 1 << 7,
};

class CefRequest : public virtual CefBase {
 public:
  typedef std::multimap<CefString, CefString> HeaderMap;

  // A new, empty, writable request with the method "GET".
  static CefRefPtr<CefRequest> Create();

  // A request handed to a callback for inspection only; setters do nothing.
  virtual bool IsReadOnly() = 0;

  virtual CefString GetURL() = 0;
  virtual void SetURL(const CefString& url) = 0;
  virtual CefString GetMethod() = 0;
  virtual void SetMethod(const CefString& method) = 0;
  virtual void GetHeaderMap(HeaderMap& headerMap) = 0;
  virtual void SetHeaderMap(const HeaderMap& headerMap) = 0;
  // Replaces URL, method and headers at once.
  virtual void Set(const CefString& url, const CefString& method, const HeaderMap& headerMap) = 0;
  // A combination of cef_urlrequest_flags_t values.
  virtual int GetFlags() = 0;
  virtual void SetFlags(int flags) = 0;
  virtual CefString GetFirstPartyForCookies() = 0;
  virtual void SetFirstPartyForCookies(const CefString& url) = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_REQUEST_H_

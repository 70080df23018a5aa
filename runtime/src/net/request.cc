// CefRequest: a plain record, guarded because requests cross threads.
#include <mutex>

#include "runtime/cef_request.h"

namespace {

class RequestImpl : public CefRequest {
 public:
  bool IsReadOnly() override { return read_only_; }

  CefString GetURL() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return url_;
  }
  void SetURL(const CefString& url) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!read_only_) url_ = url;
  }
  CefString GetMethod() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return method_;
  }
  void SetMethod(const CefString& method) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!read_only_) method_ = method;
  }
  void GetHeaderMap(HeaderMap& headerMap) override {
    std::lock_guard<std::mutex> lock(mutex_);
    headerMap = headers_;
  }
  void SetHeaderMap(const HeaderMap& headerMap) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!read_only_) headers_ = headerMap;
  }
  void Set(const CefString& url, const CefString& method, const HeaderMap& headerMap) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (read_only_) return;
    url_ = url;
    method_ = method;
    headers_ = headerMap;
  }
  int GetFlags() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return flags_;
  }
  void SetFlags(int flags) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!read_only_) flags_ = flags;
  }
  CefString GetFirstPartyForCookies() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_party_;
  }
  void SetFirstPartyForCookies(const CefString& url) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!read_only_) first_party_ = url;
  }

  // A read-only copy.
  CefRefPtr<CefRequest> Frozen() {
    RequestImpl* copy = new RequestImpl();
    std::lock_guard<std::mutex> lock(mutex_);
    copy->url_ = url_;
    copy->method_ = method_;
    copy->headers_ = headers_;
    copy->flags_ = flags_;
    copy->first_party_ = first_party_;
    copy->read_only_ = true;
    return copy;
  }

 private:
  std::mutex mutex_;
  CefString url_;
  CefString method_ = "GET";
  HeaderMap headers_;
  int flags_ = UR_FLAG_NONE;
  CefString first_party_;
  bool read_only_ = false;
  IMPLEMENT_REFCOUNTING(RequestImpl);
};

}  // namespace

CefRefPtr<CefRequest> CefRequest::Create() { return new RequestImpl(); }

namespace runtime::net {

// A read-only copy of `request` (or of a new request for `url` when null).
CefRefPtr<CefRequest> FrozenRequest(CefRefPtr<CefRequest> request) {
  CefRefPtr<RequestImpl> impl = new RequestImpl();
  if (request) {
    CefRequest::HeaderMap headers;
    request->GetHeaderMap(headers);
    impl->Set(request->GetURL(), request->GetMethod(), headers);
    impl->SetFlags(request->GetFlags());
    impl->SetFirstPartyForCookies(request->GetFirstPartyForCookies());
  }
  return impl->Frozen();
}

}  // namespace runtime::net

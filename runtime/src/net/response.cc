// CefResponse: a plain record, guarded because responses cross threads.
#include <cctype>
#include <mutex>

#include "runtime/cef_response.h"

namespace {

// Different lengths can't match, so they end the comparison before any byte is read. The cast to
// unsigned char matters because std::tolower is undefined for negative values, which bytes from
// 0x80 up would be where char is signed.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

class ResponseImpl : public CefResponse {
 public:
  bool IsReadOnly() override { return false; }
  int GetStatus() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
  }
  void SetStatus(int status) override {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
  }
  CefString GetStatusText() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_text_;
  }
  void SetStatusText(const CefString& statusText) override {
    std::lock_guard<std::mutex> lock(mutex_);
    status_text_ = statusText;
  }
  CefString GetMimeType() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return mime_type_;
  }
  void SetMimeType(const CefString& mimeType) override {
    std::lock_guard<std::mutex> lock(mutex_);
    mime_type_ = mimeType;
  }
  // Scans in map order and returns the first match, so "content-type" finds "Content-Type", and a
  // name that occurs twice yields its first value. An absent name and a header with an empty value
  // both come back as an empty string.
  CefString GetHeader(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string wanted = name.ToString();
    for (const auto& h : headers_)
      if (SameNameIgnoringCase(h.first.ToString(), wanted)) return h.second;
    return CefString();
  }
  void GetHeaderMap(HeaderMap& headerMap) override {
    std::lock_guard<std::mutex> lock(mutex_);
    headerMap = headers_;
  }
  // Replaces the whole set; headers missing from the new map are gone afterwards.
  void SetHeaderMap(const HeaderMap& headerMap) override {
    std::lock_guard<std::mutex> lock(mutex_);
    headers_ = headerMap;
  }

 private:
  // Held for one call at a time, so two getters in a row may straddle another thread's setter.
  std::mutex mutex_;
  int status_ = 0;
  CefString status_text_;
  CefString mime_type_;
  HeaderMap headers_;
  IMPLEMENT_REFCOUNTING(ResponseImpl);
};

}  // namespace

CefRefPtr<CefResponse> CefResponse::Create() { return new ResponseImpl(); }

// One HTTP(S) transfer with libcurl on a thread of its own. The delegate hears
// about it on that thread: the head (once, before any data), the body in the
// pieces libcurl hands over, and the end (once, last). The body is never held
// whole.
#ifndef ZENNO_RUNTIME_SRC_NET_HTTP_TRANSFER_H_
#define ZENNO_RUNTIME_SRC_NET_HTTP_TRANSFER_H_

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/cef_types.h"
#include "runtime/cef_urlrequest.h"

namespace runtime::net {

struct HttpHead {
  int status = 0;
  std::string status_text;
  std::string mime_type;  // lower case, without parameters
  std::multimap<std::string, std::string> headers;
  int64 content_length = -1;
  // With redirects not followed: the absolute target of a 3xx response.
  std::string redirect_url;
};

class HttpDelegate {
 public:
  virtual ~HttpDelegate() {}
  virtual void OnHead(const HttpHead& head) = 0;
  virtual void OnData(std::string chunk) = 0;
  // ERR_NONE when the whole response arrived (whatever its status).
  virtual void OnDone(cef_errorcode_t error) = 0;
};

struct HttpOptions {
  std::string url;
  std::string method = "GET";
  std::vector<std::string> headers;  // "Name: value"
  bool follow_redirects = true;
  std::string credentials;  // "user:password" for HTTP authentication
};

class HttpTransfer {
 public:
  // Starts the transfer. The delegate is kept until after OnDone.
  static std::shared_ptr<HttpTransfer> Start(const HttpOptions& options,
                                             std::shared_ptr<HttpDelegate> delegate);
  // Makes the transfer stop soon; OnDone then reports ERR_ABORTED unless it had
  // already finished.
  void Cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

 private:
  std::atomic<bool> cancelled_{false};
};

// The runtime's error code for a libcurl result.
cef_errorcode_t ErrorFromCurl(int curl_code);

}  // namespace runtime::net

#endif  // ZENNO_RUNTIME_SRC_NET_HTTP_TRANSFER_H_

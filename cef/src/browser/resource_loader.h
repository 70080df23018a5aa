// Loads one resource for a page, on TID_IO: through the scheme handler factory
// registered for its scheme, from disk for file:, or with libcurl for http(s):.
// Redirects are not followed: a redirect is reported and the load ends, so the
// render side can put each hop through its navigation check.
#ifndef ZENNO_CEF_SRC_BROWSER_RESOURCE_LOADER_H_
#define ZENNO_CEF_SRC_BROWSER_RESOURCE_LOADER_H_

#include <memory>
#include <string>

#include "cef_urlrequest.h"

namespace cef_browser {

// Events of one load, on TID_IO, in this order: OnResponse once (unless the
// load fails first), OnData for each piece, OnComplete once. After a redirect
// (OnResponse with a non-empty redirect URL) OnComplete follows without data.
class LoadSink {
 public:
  virtual ~LoadSink() {}
  virtual void OnResponse(int status, const std::string& mime_type,
                          const std::string& redirect_url) = 0;
  virtual void OnData(const std::string& chunk) = 0;
  virtual void OnComplete(cef_errorcode_t error) = 0;
};

class ResourceLoad {
 public:
  virtual ~ResourceLoad() {}
  // Abandons the load (a scheme handler gets Cancel); no further events.
  virtual void Cancel() = 0;
};

// Whether a document at `initiator` may load `url`: a local file only into a
// file: document, so that no web or scheme page can read the disk. An empty
// initiator is a top-level load the browser process asked for.
bool MayLoad(const std::string& url, const std::string& initiator);

// Starts a load on TID_IO (the caller is on TID_IO) for a document at
// `initiator`. Never null: a URL nobody can load completes with
// ERR_UNKNOWN_URL_SCHEME (or ERR_FILE_NOT_FOUND, ...); one MayLoad refuses
// with ERR_ACCESS_DENIED.
std::shared_ptr<ResourceLoad> StartResourceLoad(const std::string& url,
                                                const std::string& initiator,
                                                std::shared_ptr<LoadSink> sink);

// The path of a file: URL, percent-decoded; empty when it is not one.
std::string FileURLToPath(const std::string& url);

}  // namespace cef_browser

#endif  // ZENNO_CEF_SRC_BROWSER_RESOURCE_LOADER_H_

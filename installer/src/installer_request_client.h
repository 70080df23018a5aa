// The download of the Core package: the response body goes straight to the
// package file as it arrives.
#pragma once

#include <cstdio>
#include <string>

#include "installer/core_installer.h"
#include "orvellib/log.h"
#include "runtime/cef_urlrequest.h"
#include "stall_watch.h"

namespace installer {

// What both downloads share: no progress reports, no credentials, so a
// server that asks for authentication fails the request, and a watch that
// cancels a request without progress.
class DownloadClient : public CefURLRequestClient {
 public:
  // Starts a GET of `url` that never uses a cache, watched by `watch`; false
  // when it cannot start.
  bool start(const std::string& url, CefRefPtr<StallWatch> watch);

  void OnUploadProgress(CefRefPtr<CefURLRequest>, uint64, uint64) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest>, uint64, uint64) override {}
  bool GetAuthCredentials(bool isProxy, const CefString& host, int port, const CefString& realm,
                          const CefString& scheme, CefRefPtr<CefAuthCallback> callback) override;

 protected:
  // From OnDownloadData and OnRequestComplete.
  void progressed() {
    if (watch_) watch_->progressed();
  }
  void finished();

 private:
  CefRefPtr<StallWatch> watch_;
};

class InstallerRequestClient : public DownloadClient {
 public:
  explicit InstallerRequestClient(CefRefPtr<CoreInstaller> installer);
  ~InstallerRequestClient() override;

  // Opens `path` for writing, truncating it.
  bool CreateDestination(const std::string& path);

  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override;
  void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data,
                      size_t data_length) override;

 private:
  orvellib::Log& log_;
  CefRefPtr<CoreInstaller> installer_;
  // Named without the member suffix: the assertions on it print this name.
  FILE* outfp = nullptr;
  bool ok_ = true;
  IMPLEMENT_REFCOUNTING(InstallerRequestClient);
};

// The download of the package's signature, kept in memory (it is a few
// hundred bytes; anything above a small limit is refused).
class SignatureRequestClient : public DownloadClient {
 public:
  explicit SignatureRequestClient(CefRefPtr<CoreInstaller> installer);

  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override;
  void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data,
                      size_t data_length) override;

 private:
  CefRefPtr<CoreInstaller> installer_;
  std::string text_;
  bool tooLong_ = false;
  IMPLEMENT_REFCOUNTING(SignatureRequestClient);
};

}  // namespace installer

// The usage beacon: one event reported to the analytics service when the
// application shuts down after a user logged in.
#pragma once

#include <ctime>
#include <string>

#include "runtime/cef_urlrequest.h"

// The event URL: `endpoint` + "?_k=" key "&_n=" event "&_p=" user "&_d=1&_t="
// seconds, each value percent-encoded (RFC 3986: all but unreserved
// characters).
std::string buildBeaconURL(const std::string& endpoint, const std::string& key,
                           const std::string& event, const std::string& user, time_t seconds);

// Sends the event of the current user data to `endpoint`; the shutdown
// finishes (RealShutdown) when the request completes, whatever its outcome.
// Must run on one of the runtime's named threads.
void AppSendBeacon(const std::string& endpoint);

// Finishes the shutdown when the beacon request completes; the response is
// not looked at.
class BeaconRequestClient : public CefURLRequestClient {
 public:
  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override;
  void OnUploadProgress(CefRefPtr<CefURLRequest> request, uint64 current, uint64 total) override;
  void OnDownloadProgress(CefRefPtr<CefURLRequest> request, uint64 current, uint64 total) override;
  void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data,
                      size_t data_length) override;
  bool GetAuthCredentials(bool isProxy, const CefString& host, int port, const CefString& realm,
                          const CefString& scheme, CefRefPtr<CefAuthCallback> callback) override;

 private:
  IMPLEMENT_REFCOUNTING(BeaconRequestClient);
};

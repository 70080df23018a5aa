/*
 * Reports one usage event at shutdown and makes the end of the shutdown wait for it. AppSetUser
 * stores the values in file-level strings, which AppSendBeacon reads when the event is sent, so it
 * has to run before AppShutdown for an event to go out. With a user set, RealShutdown is reached
 * through the request client's completion callback; without one, AppShutdown calls it directly.
 */
#include "app/beacon.h"

#include "app/appfuncs.h"
#include "app/percent_encode.h"
#include "jsbridge/utf.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "runtime/cef_request.h"

namespace {

// Held in memory only.
std::string app_username;
std::string app_shutdownEvent;
std::string app_key;

}  // namespace

// The endpoint goes in unencoded and must not carry a query of its own. Key "k", event "a b", user
// "u" and 5 seconds append "?_k=k&_n=a%20b&_p=u&_d=1&_t=5".
std::string buildBeaconURL(const std::string& endpoint, const std::string& key,
                           const std::string& event, const std::string& user, time_t seconds) {
  return endpoint + "?_k=" + percentEncode(key) + "&_n=" + percentEncode(event) +
         "&_p=" + percentEncode(user) +
         "&_d=1&_t=" + std::to_string(static_cast<long long>(seconds));
}

void AppSetUser(const std::string& username, const std::string& shutdownEvent,
                const std::string& key) {
  app_username = username;
  app_shutdownEvent = shutdownEvent;
  app_key = key;
}

void AppSendBeacon(const std::string& endpoint) {
  std::string url =
      buildBeaconURL(endpoint, app_key, app_shutdownEvent, app_username, time(nullptr));
  CefRefPtr<BeaconRequestClient> client = new BeaconRequestClient();
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(utf8ToUtf16(url));
  // Adds to the flags already set; a cached answer would keep the event from reaching the server.
  request->SetFlags(request->GetFlags() | UR_FLAG_SKIP_CACHE);
  ORVELLIB_LOG(orvellib::dlog)("Sending Kissmetrics beacon.");
  // The runtime holds the client until the request completes. A request that
  // cannot even start would never complete, so the shutdown goes on here.
  if (!CefURLRequest::Create(request, client.get()).get()) client->OnRequestComplete(nullptr);
}

void AppSendBeacon() { AppSendBeacon(std::string(ZENNO_BEACON_ENDPOINT)); }

void AppShutdown() {
  // An empty name is the only sign that nobody is logged in; the key and event are not checked.
  if (!app_username.empty()) {
    AppSendBeacon();
  } else {
    RealShutdown();
  }
}

// The argument is null when AppSendBeacon calls this itself, so it must not be dereferenced.
void BeaconRequestClient::OnRequestComplete(CefRefPtr<CefURLRequest>) {
  ORVELLIB_LOG(orvellib::dlog)("AppSendBeacon completed.");
  RealShutdown();
}

void BeaconRequestClient::OnUploadProgress(CefRefPtr<CefURLRequest>, uint64, uint64) {}

void BeaconRequestClient::OnDownloadProgress(CefRefPtr<CefURLRequest>, uint64, uint64) {}

void BeaconRequestClient::OnDownloadData(CefRefPtr<CefURLRequest>, const void*, size_t) {}

bool BeaconRequestClient::GetAuthCredentials(bool, const CefString&, int, const CefString&,
                                             const CefString&, CefRefPtr<CefAuthCallback>) {
  return false;
}

// The download of the Core package and of its signature.
#include <cerrno>

#include "installcore_log.h"
#include "installer_request_client.h"
#include "orvellib/check.h"
#include "runtime/cef_request.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"

namespace installer {

namespace {

const char kSignatureSuffix[] = ".minisig";
const size_t kMaximumSignatureSize = 4096;

// Logs a request's final status as `function`; true only for a finished
// request with 200.
bool requestSucceeded(orvellib::Log& log, const char* function, CefRefPtr<CefURLRequest> request) {
  CefURLRequest::Status status = request->GetRequestStatus();
  if (status == UR_SUCCESS) {
    CefRefPtr<CefResponse> response = request->GetResponse();
    int code = response ? response->GetStatus() : 0;
    if (code == 200) return true;
    INSTALLCORE_LOG_FOR(log, function)("Got response status code: %d", code);
    return false;
  }
  switch (status) {
    case UR_UNKNOWN: INSTALLCORE_LOG_FOR(log, function)("Request status: UR_UNKNOWN"); break;
    case UR_IO_PENDING: INSTALLCORE_LOG_FOR(log, function)("Request status: UR_IO_PENDING"); break;
    case UR_CANCELED: INSTALLCORE_LOG_FOR(log, function)("Request status: UR_CANCELED"); break;
    case UR_FAILED: INSTALLCORE_LOG_FOR(log, function)("Request status: UR_FAILED"); break;
    default:
      INSTALLCORE_LOG_FOR(log, function)("Request status: %d", static_cast<int>(status));
      break;
  }
  if (status == UR_CANCELED || status == UR_FAILED) {
    INSTALLCORE_LOG_FOR(log, function)
    ("Download failed, error code: %d", static_cast<int>(request->GetRequestError()));
  }
  return false;
}

}  // namespace

bool DownloadClient::start(const std::string& url, CefRefPtr<StallWatch> watch) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(url);
  request->SetFlags(request->GetFlags() | UR_FLAG_SKIP_CACHE);
  // Set before the request starts: its first callback may come at once.
  watch_ = watch;
  CefRefPtr<CefURLRequest> started = CefURLRequest::Create(request, this);
  if (!started) {
    watch_ = nullptr;
    return false;
  }
  if (watch_) watch_->watch(started, url);
  return true;
}

void DownloadClient::finished() {
  if (watch_) watch_->stop();
  watch_ = nullptr;
}

bool DownloadClient::GetAuthCredentials(bool, const CefString&, int, const CefString&,
                                        const CefString&, CefRefPtr<CefAuthCallback>) {
  INSTALLCORE_LOG(orvellib::dlog)
  ("InstallerRequestClient::GetAuthCredentials called - returning failure.");
  return false;
}

InstallerRequestClient::InstallerRequestClient(CefRefPtr<CoreInstaller> installer)
    : log_(installer->log()), installer_(installer) {}

InstallerRequestClient::~InstallerRequestClient() {
  if (outfp) std::fclose(outfp);
}

bool InstallerRequestClient::CreateDestination(const std::string& path) {
  ORVELLIB_CHECK(outfp == NULL);
  outfp = std::fopen(path.c_str(), "wb");
  if (!outfp) {
    INSTALLCORE_LOG(log_)
    ("Failed to open destination file for Core download: %s, error %d.", path.c_str(), errno);
    return false;
  }
  return true;
}

void InstallerRequestClient::OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data,
                                            size_t data_length) {
  ORVELLIB_CHECK(outfp != NULL);
  progressed();
  if (!ok_) return;
  if (std::fwrite(data, 1, data_length, outfp) < data_length) {
    INSTALLCORE_LOG(log_)("Error writing file to disk, errno %d.", errno);
    request->Cancel();
    ok_ = false;
  }
}

void InstallerRequestClient::OnRequestComplete(CefRefPtr<CefURLRequest> request) {
  ORVELLIB_CHECK(outfp != NULL);
  finished();
  if (!requestSucceeded(log_, __func__, request)) ok_ = false;
  // What the stream still buffers may fail to reach the disk only now.
  if (std::fclose(outfp) != 0 && ok_) {
    INSTALLCORE_LOG(log_)("Error writing file to disk, errno %d.", errno);
    ok_ = false;
  }
  outfp = nullptr;
  INSTALLCORE_LOG(log_)("Download complete, success = %s", ok_ ? "true" : "false");
  if (!ok_) {
    installer_->endInstall(false);
    return;
  }
  CefPostTask(TID_FILE, NewCefRunnableMethod(installer_, &CoreInstaller::downloadSignature));
}

SignatureRequestClient::SignatureRequestClient(CefRefPtr<CoreInstaller> installer)
    : installer_(installer) {}

void SignatureRequestClient::OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data,
                                            size_t data_length) {
  progressed();
  if (tooLong_) return;
  if (text_.size() + data_length > kMaximumSignatureSize) {
    tooLong_ = true;
    request->Cancel();
    return;
  }
  text_.append(static_cast<const char*>(data), data_length);
}

void SignatureRequestClient::OnRequestComplete(CefRefPtr<CefURLRequest> request) {
  finished();
  orvellib::Log& log = installer_->log();
  if (tooLong_) {
    INSTALLCORE_LOG(log)("Package signature is larger than %zu bytes.", kMaximumSignatureSize);
  } else if (requestSucceeded(log, __func__, request)) {
    installer_->setSignature(text_);
  }
  // Without a signature the check refuses the package, after its version.
  CefPostTask(TID_FILE, NewCefRunnableMethod(installer_, &CoreInstaller::unzipCore));
}

void CoreInstaller::downloadCore() {
  std::string url = packageURL();
  INSTALLCORE_LOG(log_)("Downloading install package: %s", INSTALLCORE_TEXT(url));
  CefRefPtr<InstallerRequestClient> client = new InstallerRequestClient(this);
  if (!client->CreateDestination(packagePath_)) {
    INSTALLCORE_LOG(log_)("Unable to create destination file: %s", packagePath_.c_str());
    endInstall(false);
    return;
  }
  // A request that cannot start never completes: nothing would end the install.
  if (!client->start(url, new StallWatch(log_, __func__, stallMs_))) {
    INSTALLCORE_LOG(log_)("Unable to start the download of %s", INSTALLCORE_TEXT(url));
    endInstall(false);
  }
}

void CoreInstaller::downloadSignature() {
  std::string url = packageURL() + kSignatureSuffix;
  INSTALLCORE_LOG(log_)("Downloading package signature: %s", INSTALLCORE_TEXT(url));
  CefRefPtr<SignatureRequestClient> client = new SignatureRequestClient(this);
  if (!client->start(url, new StallWatch(log_, __func__, stallMs_))) {
    INSTALLCORE_LOG(log_)("Unable to start the download of %s", INSTALLCORE_TEXT(url));
    unzipCore();
  }
}

}  // namespace installer

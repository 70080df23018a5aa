#include "net/http_transfer.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>
#include <thread>

namespace runtime::net {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

struct Job {
  HttpOptions options;
  std::shared_ptr<HttpDelegate> delegate;
  std::shared_ptr<HttpTransfer> transfer;
  CURL* curl = nullptr;
  HttpHead head;  // of the response being received
  bool head_sent = false;

  void SendHead() {
    if (head_sent) return;
    head_sent = true;
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    head.status = static_cast<int>(code);
    char* type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
      std::string t = type;
      t = Trim(t.substr(0, t.find(';')));
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      head.mime_type = t;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
      head.content_length = length;
    char* location = nullptr;
    if (!options.follow_redirects && code >= 300 && code < 400 &&
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
      head.redirect_url = location;
    delegate->OnHead(head);
  }
};

size_t OnHeaderLine(char* data, size_t size, size_t n, void* user) {
  Job* job = static_cast<Job*>(user);
  std::string line(data, size * n);
  if (line.compare(0, 5, "HTTP/") == 0) {
    // A new response (after a redirect or a 100 Continue) starts over.
    job->head = HttpHead();
    size_t sp = line.find(' ');
    size_t sp2 = sp == std::string::npos ? sp : line.find(' ', sp + 1);
    if (sp2 != std::string::npos) job->head.status_text = Trim(line.substr(sp2 + 1));
  } else {
    size_t colon = line.find(':');
    if (colon != std::string::npos)
      job->head.headers.emplace(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return size * n;
}

size_t OnBody(char* data, size_t size, size_t n, void* user) {
  Job* job = static_cast<Job*>(user);
  if (job->transfer->cancelled()) return 0;  // a write error ends the transfer
  job->SendHead();
  if (size * n > 0) job->delegate->OnData(std::string(data, size * n));
  return size * n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Job*>(user)->transfer->cancelled() ? 1 : 0;
}

void Run(std::unique_ptr<Job> job) {
  CURL* curl = curl_easy_init();
  if (!curl) {
    job->delegate->OnDone(ERR_FAILED);
    return;
  }
  job->curl = curl;
  curl_slist* headers = nullptr;
  for (const std::string& h : job->options.headers) headers = curl_slist_append(headers, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, job->options.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, job->options.follow_redirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, job.get());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, job.get());
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, job.get());
  if (job->options.method != "GET") {
    if (job->options.method == "HEAD")
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, job->options.method.c_str());
  }
  if (!job->options.credentials.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERPWD, job->options.credentials.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  }
  CURLcode rc = curl_easy_perform(curl);
  cef_errorcode_t error = ERR_NONE;
  if (job->transfer->cancelled())
    error = ERR_ABORTED;
  else if (rc != CURLE_OK)
    error = ErrorFromCurl(rc);
  else
    job->SendHead();  // a response without a body
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  job->delegate->OnDone(error);
}

}  // namespace

cef_errorcode_t ErrorFromCurl(int curl_code) {
  switch (static_cast<CURLcode>(curl_code)) {
    case CURLE_OK: return ERR_NONE;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERR_UNKNOWN_URL_SCHEME;
    case CURLE_URL_MALFORMAT: return ERR_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERR_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERR_CONNECTION_REFUSED;
    case CURLE_OPERATION_TIMEDOUT: return ERR_TIMED_OUT;
    case CURLE_GOT_NOTHING: return ERR_EMPTY_RESPONSE;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR: return ERR_CONNECTION_CLOSED;
    case CURLE_SEND_ERROR: return ERR_CONNECTION_RESET;
    case CURLE_TOO_MANY_REDIRECTS: return ERR_TOO_MANY_REDIRECTS;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR: return ERR_ABORTED;
    case CURLE_PEER_FAILED_VERIFICATION: return ERR_CERT_AUTHORITY_INVALID;
    case CURLE_SSL_CONNECT_ERROR: return ERR_SSL_PROTOCOL_ERROR;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return ERR_INVALID_RESPONSE;
    default: return ERR_FAILED;
  }
}

std::shared_ptr<HttpTransfer> HttpTransfer::Start(const HttpOptions& options,
                                                  std::shared_ptr<HttpDelegate> delegate) {
  GlobalInit();
  auto transfer = std::make_shared<HttpTransfer>();
  auto job = std::make_unique<Job>();
  job->options = options;
  job->delegate = std::move(delegate);
  job->transfer = transfer;
  // Detached: a cancelled transfer ends by itself at libcurl's next callback,
  // and nothing waits for it.
  std::thread(Run, std::move(job)).detach();
  return transfer;
}

}  // namespace runtime::net

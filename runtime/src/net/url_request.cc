// CefURLRequest on an HttpTransfer. Every client callback runs on the thread
// that created the request: the transfer's events are posted there, and the
// request's state is only changed there.
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "common/closure_task.h"
#include "common/named_threads.h"
#include "net/http_transfer.h"
#include "runtime/cef_urlrequest.h"

namespace runtime::net {
CefRefPtr<CefRequest> FrozenRequest(CefRefPtr<CefRequest> request);
}  // namespace runtime::net

namespace {

using runtime::common::PostClosure;
using runtime::net::HttpHead;

bool HasScheme(const std::string& url, const char* scheme) {
  size_t n = std::char_traits<char>::length(scheme);
  if (url.size() <= n || url[n] != ':') return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  return true;
}

class URLRequestImpl;

// A one-shot answer to a credentials question. It holds a reference to the request until Continue
// or Cancel takes it, and later calls find null and do nothing.
class AuthCallbackImpl : public CefAuthCallback {
 public:
  AuthCallbackImpl(CefRefPtr<URLRequestImpl> request, CefThreadId tid)
      : request_(request), tid_(tid) {}
  void Continue(const CefString& username, const CefString& password) override;
  void Cancel() override;

 private:
  // Reads and clears the reference under one lock, so when two threads answer at once only one of
  // them gets the request.
  CefRefPtr<URLRequestImpl> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    CefRefPtr<URLRequestImpl> r = request_;
    request_ = nullptr;
    return r;
  }
  std::mutex mutex_;
  CefRefPtr<URLRequestImpl> request_;
  CefThreadId tid_;
  IMPLEMENT_REFCOUNTING(AuthCallbackImpl);
};

// A request leaves UR_IO_PENDING once, through Finish. Whoever gets true from Finish must see to
// OnRequestComplete, and nobody else may, which is how the client hears of completion a single
// time.
class URLRequestImpl : public CefURLRequest {
 public:
  URLRequestImpl(CefRefPtr<CefRequest> request, CefRefPtr<CefURLRequestClient> client,
                 CefThreadId tid)
      : request_(runtime::net::FrozenRequest(request)), client_(client), tid_(tid) {}

  CefRefPtr<CefRequest> GetRequest() override { return request_; }
  CefRefPtr<CefURLRequestClient> GetClient() override { return client_; }
  Status GetRequestStatus() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
  }
  ErrorCode GetRequestError() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }
  CefRefPtr<CefResponse> GetResponse() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return response_;
  }

  // On a request that is already final, Finish returns false and no second completion is posted.
  // The captured reference keeps the request alive until the task has run.
  void Cancel() override {
    if (!Finish(UR_CANCELED, ERR_ABORTED)) return;
    CefRefPtr<URLRequestImpl> self(this);
    // Completion follows as its own task, so a client may cancel from inside a
    // callback without being re-entered.
    PostClosure(tid_, [self] { self->client_->OnRequestComplete(self.get()); });
  }

  // Starts (or, with credentials, restarts) the transfer.
  void Begin(const std::string& credentials) {
    // Options are built afresh from request_ for each attempt, so a restart repeats the same URL,
    // method and headers and differs only in its credentials.
    runtime::net::HttpOptions options;
    options.url = request_->GetURL().ToString();
    options.method = request_->GetMethod().ToString();
    if (options.method.empty()) options.method = "GET";
    CefRequest::HeaderMap headers;
    request_->GetHeaderMap(headers);
    for (const auto& h : headers)
      options.headers.push_back(h.first.ToString() + ": " + h.second.ToString());
    if (request_->GetFlags() & UR_FLAG_SKIP_CACHE) {
      // No cache of our own; ask caches on the way not to answer either.
      options.headers.push_back("Cache-Control: no-cache");
      options.headers.push_back("Pragma: no-cache");
    }
    options.credentials = credentials;
    // The new attempt number and the new transfer_ change under one lock, so Finish and Current
    // see both or neither. The first attempt is 1, the one after authentication is 2. Delegate
    // events only post tasks and never take this lock themselves.
    std::lock_guard<std::mutex> lock(mutex_);
    transfer_ =
        runtime::net::HttpTransfer::Start(options, std::make_shared<Delegate>(this, ++attempt_));
  }

  // Fails at once, from a task, for a URL libcurl must not handle.
  void FailSoon(ErrorCode error) {
    // The client hears of the failure from the loop, after Create has returned the request. A
    // Cancel made before then wins, and Finish returns false here.
    CefRefPtr<URLRequestImpl> self(this);
    PostClosure(tid_, [self, error] {
      if (self->Finish(UR_FAILED, error)) self->client_->OnRequestComplete(self.get());
    });
  }

  // Time passes between the question and the answer; a request cancelled meanwhile must not start
  // a new transfer.
  void ContinueAuth(const std::string& credentials) {
    if (GetRequestStatus() != UR_IO_PENDING) return;
    Begin(credentials);
  }
  // Must run on the creating thread, since it calls the client directly. It gets there from
  // HandleDone or through the callback's posted task. The response with the challenge stays
  // readable through GetResponse.
  void CancelAuth() {
    if (Finish(UR_FAILED, ERR_ACCESS_DENIED)) client_->OnRequestComplete(this);
  }

 private:
  // Carries the transfer's events to the creating thread; events of an
  // earlier attempt (before authentication) are dropped there.
  class Delegate : public runtime::net::HttpDelegate {
   public:
    Delegate(CefRefPtr<URLRequestImpl> owner, int attempt) : owner_(owner), attempt_(attempt) {}
    void OnHead(const HttpHead& head) override {
      // The closure captures copies of the owner and the number, not the delegate, which may be
      // gone by the time the task runs.
      CefRefPtr<URLRequestImpl> o = owner_;
      int a = attempt_;
      PostClosure(o->tid_, [o, a, head] { o->HandleHead(a, head); });
    }
    void OnData(std::string chunk) override {
      CefRefPtr<URLRequestImpl> o = owner_;
      int a = attempt_;
      PostClosure(o->tid_, [o, a, chunk] { o->HandleData(a, chunk); });
    }
    void OnDone(cef_errorcode_t error) override {
      CefRefPtr<URLRequestImpl> o = owner_;
      int a = attempt_;
      PostClosure(o->tid_, [o, a, error] { o->HandleDone(a, error); });
    }

   private:
    CefRefPtr<URLRequestImpl> owner_;
    int attempt_;
  };

  // The status test drops events still queued when the request was cancelled or failed; the number
  // test drops those of an earlier attempt, such as one tagged 1 when attempt_ is 2.
  bool Current(int attempt) {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_ == UR_IO_PENDING && attempt == attempt_;
  }

  // Moves from pending to a final status; false when already final.
  bool Finish(Status status, ErrorCode error) {
    // Test and change share one lock, so of two threads finishing at once only the first succeeds
    // and its status and error stay. transfer_ is null when FailSoon ends a request that never
    // started one.
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_ != UR_IO_PENDING) return false;
    status_ = status;
    error_ = error;
    if (transfer_) transfer_->Cancel();
    return true;
  }

  void HandleHead(int attempt, const HttpHead& head) {
    if (!Current(attempt)) return;
    // Filled in completely before it is stored in response_, so another thread calling GetResponse
    // does not see a half-built response.
    CefRefPtr<CefResponse> response = CefResponse::Create();
    response->SetStatus(head.status);
    response->SetStatusText(head.status_text);
    response->SetMimeType(head.mime_type);
    CefResponse::HeaderMap map;
    for (const auto& h : head.headers) map.emplace(h.first, h.second);
    response->SetHeaderMap(map);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      response_ = response;
      total_ = head.content_length;
      // A new head starts the count again, so progress after authentication begins at 0.
      received_ = 0;
      // A 401 or 407 counts as a challenge only with its matching header; without it, the response
      // and its body reach the client like any other.
      challenge_ =
          (head.status == 401 || head.status == 407) &&
          !response->GetHeader(head.status == 401 ? "WWW-Authenticate" : "Proxy-Authenticate")
               .empty();
    }
  }

  void HandleData(int attempt, const std::string& chunk) {
    if (!Current(attempt) || challenge_) return;
    // Bytes are counted even when UR_FLAG_NO_DOWNLOAD_DATA withholds them, so progress is still
    // reported. A negative total_ is passed on as the largest uint64, meaning unknown length.
    received_ += chunk.size();
    if (!(request_->GetFlags() & UR_FLAG_NO_DOWNLOAD_DATA))
      client_->OnDownloadData(this, chunk.data(), chunk.size());
    // The client may have cancelled in OnDownloadData.
    if (GetRequestStatus() == UR_IO_PENDING)
      client_->OnDownloadProgress(
          this, received_, total_ < 0 ? static_cast<uint64>(-1) : static_cast<uint64>(total_));
  }

  void HandleDone(int attempt, cef_errorcode_t error) {
    if (!Current(attempt)) return;
    // Credentials are asked for once per request; a second challenge falls through to the ordinary
    // completion below. When AskForCredentials returns true the request stays pending until the
    // callback is answered.
    if (error == ERR_NONE && challenge_ && !credentials_tried_) {
      credentials_tried_ = true;
      if (AskForCredentials()) return;
      CancelAuth();
      return;
    }
    if (Finish(error == ERR_NONE ? UR_SUCCESS : UR_FAILED, error)) client_->OnRequestComplete(this);
  }

  bool AskForCredentials() {
    CefRefPtr<CefResponse> response = GetResponse();
    bool proxy = response->GetStatus() == 407;
    std::string challenge =
        response->GetHeader(proxy ? "Proxy-Authenticate" : "WWW-Authenticate").ToString();
    // Without a space, find gives npos and the whole header becomes the scheme.
    std::string scheme = challenge.substr(0, challenge.find(' '));
    std::string realm;
    size_t r = challenge.find("realm=\"");
    if (r != std::string::npos) {
      // Seven is the length of realm=" including its quote. In Basic realm="shop", r is 6 and end
      // is 17, so 17 - 6 - 7 = 4 characters are taken. Without a closing quote the rest of the
      // header is the realm.
      size_t end = challenge.find('"', r + 7);
      realm = challenge.substr(r + 7, end == std::string::npos ? end : end - r - 7);
    }
    std::string url = request_->GetURL().ToString();
    std::string host;
    int port = HasScheme(url, "https") ? 443 : 80;
    size_t start = url.find("://");
    if (start != std::string::npos) {
      size_t end = url.find_first_of("/?#", start + 3);
      host = url.substr(start + 3, end == std::string::npos ? end : end - start - 3);
      // Drops any user information before the host; the last '@' is the one that separates them.
      size_t at = host.rfind('@');
      if (at != std::string::npos) host = host.substr(at + 1);
      size_t colon = host.rfind(':');
      // A ']' after the last colon means the colon belongs to an IPv6 address. "[::1]" keeps the
      // default port, while "[::1]:8080" gives port 8080 and host "[::1]".
      if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        port = std::atoi(host.c_str() + colon + 1);
        host = host.substr(0, colon);
      }
    }
    return client_->GetAuthCredentials(proxy, host, port, realm, scheme,
                                       new AuthCallbackImpl(this, tid_));
  }

  CefRefPtr<CefRequest> request_;
  CefRefPtr<CefURLRequestClient> client_;
  CefThreadId tid_;
  // Guards status_, error_, response_, transfer_ and attempt_. The three fields above it are not
  // reassigned after construction.
  std::mutex mutex_;
  Status status_ = UR_IO_PENDING;
  ErrorCode error_ = ERR_NONE;
  CefRefPtr<CefResponse> response_;
  std::shared_ptr<runtime::net::HttpTransfer> transfer_;
  int attempt_ = 0;
  // Only on the creating thread:
  int64 total_ = -1;
  uint64 received_ = 0;
  bool challenge_ = false;
  bool credentials_tried_ = false;
  IMPLEMENT_REFCOUNTING(URLRequestImpl);
};

void AuthCallbackImpl::Continue(const CefString& username, const CefString& password) {
  CefRefPtr<URLRequestImpl> r = Take();
  if (!r) return;
  // Even an empty name and password give ":", which differs from the empty string of a first
  // attempt.
  std::string credentials = username.ToString() + ":" + password.ToString();
  PostClosure(tid_, [r, credentials] { r->ContinueAuth(credentials); });
}

void AuthCallbackImpl::Cancel() {
  CefRefPtr<URLRequestImpl> r = Take();
  if (r) PostClosure(tid_, [r] { r->CancelAuth(); });
}

}  // namespace

CefRefPtr<CefURLRequest> CefURLRequest::Create(CefRefPtr<CefRequest> request,
                                               CefRefPtr<CefURLRequestClient> client) {
  runtime::common::MessageLoop* loop = runtime::common::CurrentMessageLoop();
  // The calling thread needs a message loop, because every callback is posted to it.
  if (!request || !client || !loop || request->GetURL().empty()) return nullptr;
  // impl must hold a reference before Begin or FailSoon runs: both wrap the bare pointer in
  // temporary references, and releasing the last of those would delete the object.
  CefRefPtr<URLRequestImpl> impl = new URLRequestImpl(request, client, loop->thread_id());
  std::string url = request->GetURL().ToString();
  if (HasScheme(url, "http") || HasScheme(url, "https"))
    impl->Begin(std::string());
  else
    impl->FailSoon(ERR_UNKNOWN_URL_SCHEME);
  return impl.get();
}

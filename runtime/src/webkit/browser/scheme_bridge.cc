/*
 * Serves WebKit's requests for custom schemes from CefResourceHandlers, passing work between three
 * threads. OnSchemeRequest makes a SchemeJob on the UI thread, Begin starts the handler on TID_IO,
 * the handler's Continue leads to Resume, and RespondOnUI gives WebKit a response whose body is a
 * CefwkSchemeStream. A read of that stream blocks a worker thread in Read until TID_IO stores a
 * result in have_ or a cancel wakes it. The job lives by references held by posted closures, its
 * own callback and the stream.
 */
#include "webkit/browser/scheme_bridge.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "browser/scheme_registry.h"
#include "runtime/cef_request.h"
#include "runtime/cef_resource_handler.h"
#include "runtime/cef_response.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"

namespace runtime::webkit {

namespace {

const int kPieceSize = 64 * 1024;

// Wraps a callable as a reference-counted task. What a lambda captures by value, such as a
// CefRefPtr to the job, lives as long as the task.
template <class F>
class Closure : public CefTask {
 public:
  explicit Closure(F f) : f_(std::move(f)) {}
  void Execute() override { f_(); }

 private:
  F f_;
  IMPLEMENT_REFCOUNTING(Closure);
};

// Deduces the lambda's type, which a caller could not write out. False means that the task was not
// queued and will not run.
template <class F>
bool Post(CefThreadId tid, F f) {
  return CefPostTask(tid, new Closure<F>(std::move(f)));
}

// A handler that names no type: the type of the URL's file name extension
// for the kinds of file pages are made of (a table of our own, so that it
// does not depend on the system's MIME database), else a document, as CEF
// makes of such a response.
std::string GuessMimeType(const std::string& url) {
  static const struct {
    const char* extension;
    const char* type;
  } kTypes[] = {
      {"html", "text/html"},        {"htm", "text/html"},       {"xhtml", "application/xhtml+xml"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"}, {"css", "text/css"},
      {"json", "application/json"}, {"txt", "text/plain"},      {"svg", "image/svg+xml"},
      {"png", "image/png"},         {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},         {"webp", "image/webp"},     {"ico", "image/x-icon"},
      {"woff", "font/woff"},        {"woff2", "font/woff2"},    {"ttf", "font/ttf"},
      {"wasm", "application/wasm"}, {"xml", "application/xml"}, {"pdf", "application/pdf"},
  };
  std::string path = url.substr(0, url.find_first_of("?#"));
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(g_ascii_tolower(c));
    for (const auto& entry : kTypes)
      if (extension == entry.extension) return entry.type;
  }
  return "text/html";
}

// One request: the handler (used on TID_IO only), the WebKit request (UI
// thread only) and the piece a reader waits for.
class SchemeJob : public CefBase {
 public:
  explicit SchemeJob(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

  // UI thread.
  void Start() {
    // Both values are copied into strings here because the request is off limits on TID_IO.
    std::string url = webkit_uri_scheme_request_get_uri(request_);
    const char* method = webkit_uri_scheme_request_get_http_method(request_);
    CefRefPtr<SchemeJob> self(this);
    std::string m = method ? method : "GET";
    Post(TID_IO, [self, url, m] { self->Begin(url, m); });
  }

  // Worker thread of the stream: one piece, 0 at the end, -1 on failure.
  gssize Read(void* buffer, gsize count, GCancellable* cancellable, GError** error) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (finished_) return 0;
    // Bounded by the caller's buffer and by one piece: a count of 4096 asks for 4096 bytes, a
    // count of 1 MiB for 65536.
    want_ = static_cast<int>(std::min<gsize>(count, kPieceSize));
    // -2 marks the answer as pending. It is set before the post, so the reply to this read cannot
    // be overwritten by it.
    have_ = -2;
    CefRefPtr<SchemeJob> self(this);
    // With no task to answer, the -1 makes the wait below return at once instead of blocking
    // forever.
    if (!Post(TID_IO, [self] { self->ReadPiece(); })) have_ = -1;
    gulong handle = cancellable
                        ? g_cancellable_connect(cancellable, G_CALLBACK(OnCancelled), this, nullptr)
                        : 0;
    // A handler with no data yet leaves have_ at -2, so this wait spans as many Continue rounds as
    // the handler needs.
    cv_.wait(lock, [this] { return have_ != -2 || cancelled_; });
    bool cancelled = cancelled_;
    // g_cancellable_disconnect waits for a running OnCancelled to return, and OnCancelled takes
    // mutex_. Disconnecting with the lock held would deadlock.
    lock.unlock();
    if (handle) g_cancellable_disconnect(cancellable, handle);
    lock.lock();
    if (cancelled) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CANCELLED, "cancelled");
      return -1;
    }
    if (have_ < 0) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "resource handler failed");
      return -1;
    }
    // ReadPiece cuts the piece to want_ bytes, which is at most count, so the copy fits the
    // buffer.
    std::memcpy(buffer, piece_.data(), have_);
    return have_;
  }

  // The stream is gone: a handler still reading hears of it.
  void Abandon() {
    // The handler may be touched on TID_IO only, so the cancel is posted. The captured reference
    // keeps the job alive after the stream has dropped its own.
    CefRefPtr<SchemeJob> self(this);
    Post(TID_IO, [self] {
      if (self->handler_ && !self->done_) self->handler_->Cancel();
      self->Release_();
    });
  }

  int AddRef() override { return refct_.AddRef(); }
  int Release() override {
    int count = refct_.Release();
    if (count == 0) delete this;
    return count;
  }
  int GetRefCt() override { return refct_.GetRefCt(); }

 private:
  // Given to the handler, which may call it from another thread or from inside ProcessRequest or
  // ReadResponse. Both calls only post to TID_IO, so the job's state changes on one thread and
  // never in the middle of a handler call.
  class Callback : public CefCallback {
   public:
    explicit Callback(CefRefPtr<SchemeJob> job) : job_(job) {}
    void Continue() override {
      CefRefPtr<SchemeJob> job = job_;
      Post(TID_IO, [job] { job->Resume(); });
    }
    void Cancel() override {
      CefRefPtr<SchemeJob> job = job_;
      Post(TID_IO, [job] { job->Fail(); });
    }

   private:
    CefRefPtr<SchemeJob> job_;
    IMPLEMENT_REFCOUNTING(Callback);
  };

  ~SchemeJob() override {
    // The last reference can go on another thread, while the request belongs to the UI thread. The
    // lambda captures the bare pointer, since the job itself is being deleted.
    WebKitURISchemeRequest* request = request_;
    if (request) Post(TID_UI, [request] { g_object_unref(request); });
  }

  // Sets the flag under mutex_, so that Read cannot miss the wakeup between testing its condition
  // and going to sleep.
  static void OnCancelled(GCancellable*, gpointer data) {
    SchemeJob* job = static_cast<SchemeJob*>(data);
    std::lock_guard<std::mutex> lock(job->mutex_);
    job->cancelled_ = true;
    job->cv_.notify_all();
  }

  // TID_IO from here on.
  void Begin(const std::string& url, const std::string& method) {
    url_ = url;
    std::string scheme;
    CefRefPtr<CefSchemeHandlerFactory> factory =
        runtime::browser::FindSchemeHandlerFactory(url, &scheme);
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    request->SetMethod(method);
    handler_ = factory ? factory->Create(nullptr, nullptr, scheme, request) : nullptr;
    // The job and its callback now hold each other. This cycle keeps the job alive while the
    // handler works, until Release_ breaks it.
    callback_ = new Callback(this);
    if (!handler_ || !handler_->ProcessRequest(request, callback_)) {
      Fail();
      return;
    }
    // Setting this after ProcessRequest is early enough: a Continue made during that call was
    // posted, and its Resume runs after Begin returns.
    waiting_headers_ = true;
  }

  // Continue has two meanings, told apart by the flags: the headers are ready, or more body data
  // is. With neither flag set it does nothing, so a surplus Continue starts no second read.
  void Resume() {
    if (done_ || !handler_) return;
    if (waiting_headers_) {
      waiting_headers_ = false;
      CefRefPtr<CefResponse> response = CefResponse::Create();
      // -1 stays in place if the handler sets no length, and tells WebKit that the size is
      // unknown.
      int64 length = -1;
      CefString redirect;
      handler_->GetResponseHeaders(response, length, redirect);
      int status = response->GetStatus() ? response->GetStatus() : 200;
      std::string mime = response->GetMimeType().ToString();
      if (!redirect.empty()) {
        // A scheme response cannot redirect; a document that moves on does.
        RespondOnUI(status, "text/html", -1);
        Finish();
        return;
      }
      RespondOnUI(status, mime.empty() ? GuessMimeType(url_) : mime, length);
      return;
    }
    if (read_waiting_) {
      read_waiting_ = false;
      ReadPiece();
    }
  }

  // Answers one Read, at once or after a later Continue. The handler fills a local buffer without
  // mutex_, so a slow handler does not hold up OnCancelled.
  void ReadPiece() {
    if (done_ || !handler_) {
      // A read can arrive after the job has ended. failed_ keeps the two endings apart: a failure
      // that came before the first read still reports -1 instead of looking like an empty body.
      Deliver(done_ && !failed_ ? 0 : -1);
      return;
    }
    std::vector<char> piece(want_ > 0 ? want_ : kPieceSize);
    int bytes_read = 0;
    if (!handler_->ReadResponse(piece.data(), static_cast<int>(piece.size()), bytes_read,
                                callback_)) {
      // False from the handler ends the body. Finish lets go of the handler, and Deliver(0) sets
      // finished_, so later reads return 0 without a trip to TID_IO.
      Finish();
      Deliver(0);
      return;
    }
    if (bytes_read <= 0) {
      read_waiting_ = true;  // the handler calls Continue when it has more
      return;
    }
    // Bounds a handler that claims more bytes than it was offered.
    piece.resize(std::min<size_t>(bytes_read, piece.size()));
    std::lock_guard<std::mutex> lock(mutex_);
    piece_.swap(piece);
    have_ = static_cast<int>(piece_.size());
    cv_.notify_all();
  }

  // Ends the waiting read without data: 0 for the end of the body, -1 for a failure.
  void Deliver(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (result == 0) finished_ = true;
    have_ = result;
    cv_.notify_all();
  }

  void Fail() {
    // How to report depends on how far the request got. Before a response WebKit is told that the
    // request failed; after one, only the stream can carry the error, as a failed read.
    bool responded = responded_;
    failed_ = true;
    Release_();
    if (!responded) {
      CefRefPtr<SchemeJob> self(this);
      Post(TID_UI, [self] {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no resource");
        webkit_uri_scheme_request_finish_error(self->request_, error);
        g_error_free(error);
      });
    } else {
      Deliver(-1);
    }
  }

  void Finish() { Release_(); }

  // The handler and its callback go (the callback holds this job).
  void Release_() {
    // Also makes later Resume calls return early and later ReadPiece calls answer without a
    // handler.
    done_ = true;
    handler_ = nullptr;
    callback_ = nullptr;
  }

  void RespondOnUI(int status, const std::string& mime, int64 length);

  WebKitURISchemeRequest* request_;
  std::string url_;
  // From here to failed_ the fields belong to TID_IO and need no lock.
  CefRefPtr<CefResourceHandler> handler_;
  CefRefPtr<CefCallback> callback_;
  bool waiting_headers_ = false;
  bool read_waiting_ = false;
  bool responded_ = false;
  bool done_ = false;
  bool failed_ = false;

  // Guards what the reading thread shares with TID_IO and OnCancelled: the piece, have_, finished_
  // and cancelled_.
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<char> piece_;
  int want_ = 0;
  // Bytes ready in piece_ when positive, 0 at the end, -1 on failure, -2 while a read waits.
  int have_ = 0;
  bool finished_ = false;
  bool cancelled_ = false;
  CefRefCount refct_;
};

}  // namespace
}  // namespace runtime::webkit

// The input stream WebKit reads a scheme response from. GIO runs its
// reads on a worker thread, which waits for the handler's next piece.
struct CefwkSchemeStream {
  // Must stay first: the casts between GInputStream and this struct rely on both having the same
  // address.
  GInputStream parent;
  // A counted reference kept by hand, since GObject allocates the struct without running C++
  // constructors or destructors.
  runtime::webkit::SchemeJob* job;
};
struct CefwkSchemeStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(CefwkSchemeStream, cefwk_scheme_stream, G_TYPE_INPUT_STREAM)

static gssize cefwk_scheme_stream_read(GInputStream* stream, void* buffer, gsize count,
                                       GCancellable* cancellable, GError** error) {
  return reinterpret_cast<CefwkSchemeStream*>(stream)->job->Read(buffer, count, cancellable, error);
}

// Nothing is released on close; the job goes in finalize, when no read can be using the stream any
// more.
static gboolean cefwk_scheme_stream_close(GInputStream*, GCancellable*, GError**) { return TRUE; }

static void cefwk_scheme_stream_finalize(GObject* object) {
  CefwkSchemeStream* self = reinterpret_cast<CefwkSchemeStream*>(object);
  // Null if the stream was created but never given a job. Abandon comes before Release, because it
  // needs a live job to take its own reference from.
  if (self->job) {
    self->job->Abandon();
    self->job->Release();
    self->job = nullptr;
  }
  G_OBJECT_CLASS(cefwk_scheme_stream_parent_class)->finalize(object);
}

static void cefwk_scheme_stream_init(CefwkSchemeStream* self) { self->job = nullptr; }

static void cefwk_scheme_stream_class_init(CefwkSchemeStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = cefwk_scheme_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = cefwk_scheme_stream_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = cefwk_scheme_stream_close;
}

namespace runtime::webkit {

namespace {

void SchemeJob::RespondOnUI(int status, const std::string& mime, int64 length) {
  // Set here on TID_IO and not in the UI task, so a Fail that runs before that task already sends
  // its error to the stream and does not finish the request a second time.
  responded_ = true;
  CefRefPtr<SchemeJob> self(this);
  Post(TID_UI, [self, status, mime, length] {
    CefwkSchemeStream* stream =
        static_cast<CefwkSchemeStream*>(g_object_new(cefwk_scheme_stream_get_type(), nullptr));
    // This reference is the stream's own, given back in cefwk_scheme_stream_finalize.
    self->AddRef();
    stream->job = self.get();
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(G_INPUT_STREAM(stream), length);
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    webkit_uri_scheme_request_finish_with_response(self->request_, response);
    // The response holds its own reference to the stream and WebKit one to the response, so both
    // outlive these calls.
    g_object_unref(response);
    g_object_unref(stream);
  });
}

// The local reference ends on return; the closure posted by Start carries the job on.
void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  CefRefPtr<SchemeJob> job = new SchemeJob(request);
  job->Start();
}

}  // namespace

void RegisterSchemes(WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const std::string& scheme : runtime::browser::RegisteredSchemes()) {
    // No factory is bound here: Begin looks it up for each request by URL.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), OnSchemeRequest, nullptr,
                                           nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
}

}  // namespace runtime::webkit

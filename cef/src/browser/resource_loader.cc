/*
 * Turns a URL into a running load that reports a response, data and a completion to a LoadSink.
 * StartResourceLoad first checks the initiator, then prefers a registered scheme handler over the
 * built-in file and http(s) loads; what it cannot serve becomes a load that only fails. The kinds
 * share LoadBase, which silences a load once it is cancelled or complete. The state has no locks:
 * events from other threads are posted to TID_IO, where loads must also be started and cancelled.
 * Loads must be owned by a shared_ptr before Begin, because their tasks take references to them.
 */
#include "browser/resource_loader.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "browser/scheme_registry.h"
#include "cef_scheme.h"
#include "common/closure_task.h"
#include "common/url_util.h"
#include "net/http_transfer.h"

namespace cef_browser {
// Declared by hand, so it must be kept the same as the definition.
CefRefPtr<CefRequest> FrozenRequest(CefRefPtr<CefRequest> request);
}

namespace cef_browser {

namespace {

// Also serves FileLoad as its test for the end: a read that returns less is the last one.
constexpr int kReadSize = 32 * 1024;

// Whatever the kind, a load reports through Emit* so that nothing reaches the
// sink after Cancel or after completion.
class LoadBase : public ResourceLoad, public std::enable_shared_from_this<LoadBase> {
 public:
  explicit LoadBase(std::shared_ptr<LoadSink> sink) : sink_(std::move(sink)) {}

  // The sink hears nothing of a cancel, not even a completion. done_ is set before OnCancel so
  // that events set off by the clean-up are already silenced, and a second call does nothing.
  void Cancel() override {
    if (done_) return;
    done_ = true;
    OnCancel();
    sink_.reset();
  }

 protected:
  virtual void OnCancel() {}

  void EmitResponse(int status, const std::string& mime, const std::string& redirect) {
    if (!done_) sink_->OnResponse(status, mime, redirect);
  }
  void EmitData(const std::string& chunk) {
    if (!done_ && !chunk.empty()) sink_->OnData(chunk);
  }
  void EmitComplete(cef_errorcode_t error) {
    if (done_) return;
    done_ = true;
    // Moved to a local so that the sink outlives its own call: OnComplete may drop the owner's
    // reference to this load. The move also breaks the ring of references between the two.
    std::shared_ptr<LoadSink> sink = std::move(sink_);
    sink->OnComplete(error);
  }
  bool done() const { return done_; }

 private:
  std::shared_ptr<LoadSink> sink_;
  bool done_ = false;
};

// A file from disk, read in pieces; each piece is its own task so that a
// cancel in between is honoured.
class FileLoad : public LoadBase {
 public:
  FileLoad(std::shared_ptr<LoadSink> sink, std::string path)
      : LoadBase(std::move(sink)), path_(std::move(path)) {}
  ~FileLoad() override {
    if (fp_) fclose(fp_);
  }

  // Missing permission has its own error; any other reason for a failed open is reported as a file
  // not found.
  void Begin() {
    fp_ = fopen(path_.c_str(), "rb");
    if (!fp_) {
      EmitComplete(errno == EACCES ? ERR_ACCESS_DENIED : ERR_FILE_NOT_FOUND);
      return;
    }
    EmitResponse(200, MimeForPath(path_), std::string());
    ReadMore();
  }

  // Goes by the text after the last dot, in lower case: "Index.HTML" gives "text/html". Without a
  // dot or with an unlisted ending the result is empty.
  static std::string MimeForPath(const std::string& path) {
    size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "html" || ext == "htm") return "text/html";
    if (ext == "js") return "application/javascript";
    if (ext == "css") return "text/css";
    if (ext == "json") return "application/json";
    if (ext == "txt") return "text/plain";
    if (ext == "png") return "image/png";
    return std::string();
  }

 private:
  void OnCancel() override {
    if (fp_) fclose(fp_);
    fp_ = nullptr;
  }

  // A file of 70,000 bytes comes as 32,768, 32,768 and 4,464, and the short third read completes
  // the load. A file of exactly 32,768 needs a second read of 0 bytes, whose empty chunk EmitData
  // drops.
  void ReadMore() {
    if (done()) return;
    std::string chunk(kReadSize, '\0');
    size_t n = fread(&chunk[0], 1, chunk.size(), fp_);
    chunk.resize(n);
    EmitData(chunk);
    if (n < static_cast<size_t>(kReadSize)) {
      EmitComplete(ferror(fp_) ? ERR_FAILED : ERR_NONE);
      return;
    }
    // The posted task owns a reference, so the load lasts until its next piece even if everyone
    // else lets go.
    std::shared_ptr<LoadBase> self = shared_from_this();
    PostClosure(TID_IO, [self] { static_cast<FileLoad*>(self.get())->ReadMore(); });
  }

  std::string path_;
  FILE* fp_ = nullptr;
};

// An http(s) load; libcurl's events arrive on its own thread and are posted
// to TID_IO.
class HttpLoad : public LoadBase {
 public:
  explicit HttpLoad(std::shared_ptr<LoadSink> sink) : LoadBase(std::move(sink)) {}

  // Redirects are not followed here; the sink is given the target in OnResponse.
  void Begin(const std::string& url) {
    HttpOptions options;
    options.url = url;
    options.follow_redirects = false;
    transfer_ = HttpTransfer::Start(options, std::make_shared<Relay>(shared_from_this()));
  }

 private:
  // Called on the transfer's thread, so it only posts and never touches the load's fields itself.
  // The tasks capture a copy of load_ rather than the relay, which may be gone when they run.
  class Relay : public HttpDelegate {
   public:
    explicit Relay(std::shared_ptr<LoadBase> load) : load_(std::move(load)) {}
    void OnHead(const HttpHead& head) override {
      auto load = load_;
      PostClosure(TID_IO, [load, head] {
        static_cast<HttpLoad*>(load.get())->EmitResponse(head.status, head.mime_type,
                                                         head.redirect_url);
        // Set on TID_IO ahead of the data tasks, so that the body of a redirect is not passed on.
        // The completion still is.
        static_cast<HttpLoad*>(load.get())->redirected_ = !head.redirect_url.empty();
      });
    }
    void OnData(std::string chunk) override {
      auto load = load_;
      PostClosure(TID_IO, [load, chunk] {
        HttpLoad* l = static_cast<HttpLoad*>(load.get());
        if (!l->redirected_) l->EmitData(chunk);
      });
    }
    void OnDone(cef_errorcode_t error) override {
      auto load = load_;
      PostClosure(TID_IO, [load, error] { static_cast<HttpLoad*>(load.get())->EmitComplete(error); });
    }

   private:
    std::shared_ptr<LoadBase> load_;
  };

  // Data already posted to TID_IO may arrive after this; the done_ check discards it.
  void OnCancel() override {
    if (transfer_) transfer_->Cancel();
  }

  std::shared_ptr<HttpTransfer> transfer_;
  bool redirected_ = false;
};

// Drives a CefResourceHandler the way CEF does.
class SchemeLoad : public LoadBase {
 public:
  SchemeLoad(std::shared_ptr<LoadSink> sink, CefRefPtr<CefResourceHandler> handler)
      : LoadBase(std::move(sink)), handler_(handler) {}

  // Returning true from ProcessRequest means the handler will call Continue when its headers are
  // ready; false ends the load with ERR_FAILED.
  void Begin(CefRefPtr<CefRequest> request) {
    callback_ = new Callback(shared_from_this());
    if (!handler_->ProcessRequest(request, callback_)) {
      Release();
      EmitComplete(ERR_FAILED);
      return;
    }
    // A handler may call Continue inside ProcessRequest. Continue only posts, so Resume runs after
    // this line and finds the state it expects.
    state_ = kWaitHeaders;
  }

 private:
  // Resume acts only in the two waiting states, so a surplus Continue during kReading or after
  // kFinished has no effect.
  enum State { kStart, kWaitHeaders, kReading, kWaitData, kFinished };

  // Continue and Cancel may come from any thread; they resume on TID_IO.
  class Callback : public CefCallback {
   public:
    explicit Callback(std::weak_ptr<LoadBase> load) : load_(std::move(load)) {}
    void Continue() override {
      auto load = load_;
      PostClosure(TID_IO, [load] {
        if (auto l = load.lock()) static_cast<SchemeLoad*>(l.get())->Resume();
      });
    }
    void Cancel() override {
      auto load = load_;
      PostClosure(TID_IO, [load] {
        if (auto l = load.lock()) static_cast<SchemeLoad*>(l.get())->HandlerCancelled();
      });
    }

   private:
    // Weak, because the load holds the callback and a handler may keep it for long; a call after
    // the load is gone does nothing.
    std::weak_ptr<LoadBase> load_;
    IMPLEMENT_REFCOUNTING(Callback);
  };

  void Resume() {
    if (done()) return;
    if (state_ == kWaitHeaders) {
      self_ = shared_from_this();  // kept alive by itself until it finishes
      CefRefPtr<CefResponse> response = CefResponse::Create();
      int64 length = -1;
      CefString redirect;
      handler_->GetResponseHeaders(response, length, redirect);
      // A redirect ends the load without reading a body. Status 0, meaning the handler set none,
      // is reported as 302.
      if (!redirect.empty()) {
        EmitResponse(response->GetStatus() ? response->GetStatus() : 302,
                     response->GetMimeType().ToString(), redirect.ToString());
        Finish(ERR_NONE);
        return;
      }
      EmitResponse(response->GetStatus(), response->GetMimeType().ToString(), std::string());
      state_ = kReading;
      Read();
    } else if (state_ == kWaitData) {
      state_ = kReading;
      Read();
    }
  }

  // Reads a few pieces, then yields TID_IO to other loads.
  void Read() {
    // One turn passes on at most 8 x 32 KiB = 256 KiB. The conditions are checked each round
    // because the calls inside can end the load.
    for (int round = 0; round < 8 && state_ == kReading && !done(); ++round) {
      std::string buffer(kReadSize, '\0');
      int bytes_read = 0;
      // False marks the regular end of the body, whatever bytes_read holds.
      if (!handler_->ReadResponse(&buffer[0], kReadSize, bytes_read, callback_)) {
        Finish(ERR_NONE);
        return;
      }
      if (bytes_read <= 0) {
        state_ = kWaitData;  // the handler calls Continue when it has more
        return;
      }
      // Resizing up would pad the piece with zero bytes, so a count above the buffer size is cut
      // to it.
      buffer.resize(std::min(bytes_read, kReadSize));
      EmitData(buffer);
    }
    if (state_ == kReading && !done()) {
      std::shared_ptr<LoadBase> self = shared_from_this();
      PostClosure(TID_IO, [self] { static_cast<SchemeLoad*>(self.get())->Read(); });
    }
  }

  // The handler gave up by itself, so its Cancel is not called, but the sink is told, unlike after
  // LoadBase::Cancel.
  void HandlerCancelled() {
    if (done()) return;
    Release();
    EmitComplete(ERR_ABORTED);
  }

  void Finish(cef_errorcode_t error) {
    Release();
    EmitComplete(error);
  }

  // The handler and the callback go; the handler is not cancelled.
  void Release() {
    state_ = kFinished;
    handler_ = nullptr;
    callback_ = nullptr;
    // May drop a reference the load was living on, so callers of Release must hold one of their
    // own, as the posted tasks do.
    self_.reset();
  }

  void OnCancel() override {
    // Abandoned before the response ended: the handler hears of it.
    if (handler_ && state_ != kFinished) handler_->Cancel();
    Release();
  }

  CefRefPtr<CefResourceHandler> handler_;
  CefRefPtr<CefCallback> callback_;
  // Set from the first Resume until Release.
  std::shared_ptr<LoadBase> self_;
  State state_ = kStart;
};

// Fails on the next turn of TID_IO, so that events never arrive before
// StartResourceLoad has returned.
class FailedLoad : public LoadBase {
 public:
  using LoadBase::LoadBase;
  void Begin(cef_errorcode_t error) {
    std::shared_ptr<LoadBase> self = shared_from_this();
    PostClosure(TID_IO, [self, error] { static_cast<FailedLoad*>(self.get())->EmitComplete(error); });
  }
};

// Gives 0 to 15, or -1 for a character that is no hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string FileURLToPath(const std::string& url) {
  if (SchemeOf(url) != "file") return std::string();
  std::string rest = url.substr(5);
  // file:///path and file://localhost/path name local files; file:/path too.
  if (rest.compare(0, 2, "//") == 0) {
    size_t slash = rest.find('/', 2);
    std::string host = rest.substr(2, slash == std::string::npos ? slash : slash - 2);
    if (!host.empty() && host != "localhost") return std::string();
    rest = slash == std::string::npos ? "/" : rest.substr(slash);
  }
  // Cut before decoding, so that an encoded %3F or %23 stays part of the file name as '?' or '#'.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands: "100%" stays "100%".
    if (rest[i] == '%' && i + 2 < rest.size() + 0 && HexValue(rest[i + 1]) >= 0 &&
        HexValue(rest[i + 2]) >= 0) {
      char c = static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      if (c == '\0') return std::string();  // a zero byte would cut the name short
      path.push_back(c);
      i += 2;
    } else {
      path.push_back(rest[i]);
    }
  }
  return path;
}

bool MayLoad(const std::string& url, const std::string& initiator) {
  return initiator.empty() || SchemeOf(url) != "file" || SchemeOf(initiator) == "file";
}

// Never returns null; a refusal also comes as a load with an error for the sink.
std::shared_ptr<ResourceLoad> StartResourceLoad(const std::string& url,
                                                const std::string& initiator,
                                                std::shared_ptr<LoadSink> sink) {
  if (!MayLoad(url, initiator)) {
    auto refused = std::make_shared<FailedLoad>(sink);
    refused->Begin(ERR_ACCESS_DENIED);
    return refused;
  }
  std::string scheme;
  // The branches below rely on scheme being filled in even when no factory is found.
  CefRefPtr<CefSchemeHandlerFactory> factory = FindSchemeHandlerFactory(url, &scheme);
  if (factory) {
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    request = FrozenRequest(request);
    CefRefPtr<CefResourceHandler> handler = factory->Create(nullptr, nullptr, scheme, request);
    // A factory that returns no handler does not fall back to the built-in loads, not even for
    // http: the load fails with ERR_UNKNOWN_URL_SCHEME.
    if (handler) {
      auto load = std::make_shared<SchemeLoad>(sink, handler);
      load->Begin(request);
      return load;
    }
  } else if (scheme == "file") {
    std::string path = FileURLToPath(url);
    if (!path.empty()) {
      auto load = std::make_shared<FileLoad>(sink, path);
      std::shared_ptr<LoadBase> base = load;
      // Posted rather than called, so the caller has the load in hand before the first event.
      PostClosure(TID_IO, [base] { static_cast<FileLoad*>(base.get())->Begin(); });
      return load;
    }
    auto failed = std::make_shared<FailedLoad>(sink);
    failed->Begin(ERR_INVALID_URL);
    return failed;
  } else if (scheme == "http" || scheme == "https") {
    auto load = std::make_shared<HttpLoad>(sink);
    load->Begin(url);
    return load;
  }
  auto failed = std::make_shared<FailedLoad>(sink);
  failed->Begin(ERR_UNKNOWN_URL_SCHEME);
  return failed;
}

}  // namespace cef_browser

// CefRenderProcessHost: a render process started with fork and exec, the
// channel to it, and the page and script loads it asks for.
//
// A reader thread polls the socket. Fetch requests go to TID_IO, where the
// loads live; everything else goes to the thread that launched the host, which
// calls the client. Sends from any thread never wait: what the socket does not
// take is queued, and the reader thread writes it when the socket is writable,
// so a render process that stops reading cannot hold up the browser process.
// When the channel ends the reader collects the process's exit status, so a
// crash is reported with its signal.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "browser/resource_loader.h"
#include "cef_browser_host.h"
#include "common/closure_task.h"
#include "common/named_threads.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_messages.h"

namespace {

using cef_browser::PostClosure;
using cef_ipc::Frame;
using cef_ipc::FrameType;
using cef_ipc::Value;

// The descriptor number the render process finds its end of the socket on.
constexpr int kChildChannelFd = 3;

// Declared ahead because FetchSink holds a reference to the host; the sink's methods are defined
// after HostImpl, whose members they call.
class HostImpl;

// Relays one load's events to the render process as frames.
class FetchSink : public cef_browser::LoadSink {
 public:
  FetchSink(CefRefPtr<HostImpl> host, int id) : host_(host), id_(id) {}
  void OnResponse(int status, const std::string& mime, const std::string& redirect) override;
  void OnData(const std::string& chunk) override;
  void OnComplete(cef_errorcode_t error) override;

 private:
  // Keeps the host alive while a load can still report. Host, load and sink refer to each other in
  // a ring, which opens when the load lets go of its sink on completion or cancel.
  CefRefPtr<HostImpl> host_;
  int id_;
};

class HostImpl : public CefRenderProcessHost {
 public:
  HostImpl(CefRefPtr<CefRenderProcessHostClient> client, CefThreadId owner, pid_t pid, int fd)
      : client_(client), owner_(owner), pid_(pid), channel_(fd, cef_ipc::Direction::kToBrowser) {}

  // A thread that has finished stays joinable until it is joined or detached, and destroying a
  // joinable std::thread ends the program. The detach covers a host that is let go without Close.
  ~HostImpl() override {
    if (reader_.joinable()) reader_.detach();  // cannot happen: the reader holds a reference
  }

  // Separate from the constructor because the caller must already hold a reference. The copy in
  // the thread's closure keeps the host alive until ReadLoop returns.
  void StartReader() {
    CefRefPtr<HostImpl> self(this);
    reader_ = std::thread([self] { self->ReadLoop(); });
  }

  // Ids start at 1, so 0 can stand for failure. An id whose frame could not be sent is not used
  // again.
  int CreateBrowser() override {
    if (!IsConnected()) return 0;
    int id = ++next_browser_id_;
    return channel_.Send(Frame{FrameType::kCreateBrowser, {Value::Int(id)}}) ? id : 0;
  }
  bool LoadURL(int browser_id, const CefString& url) override {
    return channel_.Send(
        Frame{FrameType::kLoadURL, {Value::Int(browser_id), Value::String(url.ToString())}});
  }
  bool SendProcessMessage(int browser_id, CefRefPtr<CefProcessMessage> message) override {
    Frame frame;
    return cef_ipc::MessageToFrame(browser_id, message, &frame) && channel_.Send(frame);
  }
  bool DestroyBrowser(int browser_id) override {
    return channel_.Send(Frame{FrameType::kDestroyBrowser, {Value::Int(browser_id)}});
  }

  // Ends the channel, waits for the reader to collect the process, and returns its exit status, or
  // -1 if a signal ended it. Because of Reap the wait can last about two seconds. The reader only
  // posts to other threads and never waits for them, so joining it from the owner thread cannot
  // deadlock.
  int Close() override {
    // Set before the shutdown, so that the reader, on seeing the channel end, does not report a
    // termination the client asked for.
    closing_ = true;
    channel_.Shutdown();
    // A thread cannot join itself, so a call made on the reader thread skips the wait.
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return exit_signalled_ ? -1 : exit_status_;
  }
  int GetProcessId() override { return static_cast<int>(pid_); }
  bool IsConnected() override { return connected_; }

  // On TID_IO.
  void StartFetch(int id, const std::string& url, const std::string& initiator) {
    // ReadLoop clears connected_ before it posts CancelAllFetches. A fetch that still sees true
    // here is therefore ahead of that task and gets cancelled by it; a later one must not start,
    // as nothing would cancel it.
    if (!connected_) return;
    auto load =
        cef_browser::StartResourceLoad(url, initiator, std::make_shared<FetchSink>(this, id));
    loads_[id] = load;
  }
  // An unknown id is normal: the cancel may cross the completion of the same fetch. The local
  // reference keeps the load alive through Cancel once its map entry is gone.
  void CancelFetch(int id) {
    auto it = loads_.find(id);
    if (it == loads_.end()) return;
    std::shared_ptr<cef_browser::ResourceLoad> load = it->second;
    loads_.erase(it);
    load->Cancel();
  }
  void FetchDone(int id) { loads_.erase(id); }
  // Works on a swapped-out map, so nothing that a cancel sets off can alter the container during
  // the loop.
  void CancelAllFetches() {
    std::map<int, std::shared_ptr<cef_browser::ResourceLoad>> loads;
    loads.swap(loads_);
    for (auto& l : loads) l.second->Cancel();
  }
  bool SendFrame(const Frame& frame) { return channel_.Send(frame); }

 private:
  // Runs on the reader thread until Read reports something other than kOk. It then stops the
  // fetches, collects the process and posts the reason to the owner thread.
  void ReadLoop() {
    cef_ipc::Channel::ReadResult result = cef_ipc::Channel::kOk;
    while (result == cef_ipc::Channel::kOk) {
      short events = POLLIN;
      // Asked for only while writes are queued. A socket with room is writable at once, so a
      // constant POLLOUT would make poll return without pause.
      if (channel_.HasPendingWrites()) events |= POLLOUT;
      pollfd fds[2] = {{channel_.fd(), events, 0}, {channel_.wake_fd(), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        channel_.Shutdown();
      }
      // The wake descriptor gets the loop out of a poll without timeout, so that HasPendingWrites
      // is looked at again.
      if (fds[1].revents) channel_.ClearWake();
      if ((fds[0].revents & POLLOUT) && !channel_.Flush()) channel_.Shutdown();
      // Hang-up and error also go on to Read, which delivers the bytes still waiting and is the
      // one place that ends the loop.
      if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      std::vector<Frame> frames;
      result = channel_.Read(&frames);
      // Frames from the last read are dispatched too, so the client's final messages are posted
      // ahead of the termination notice.
      for (Frame& frame : frames) Dispatch(std::move(frame));
    }
    connected_ = false;
    CefRefPtr<HostImpl> self(this);
    PostClosure(TID_IO, [self] { self->CancelAllFetches(); });
    // Killed before Reap, which would otherwise give a process that broke the protocol its two
    // seconds of grace.
    if (result == cef_ipc::Channel::kMalformed) kill(pid_, SIGKILL);
    int status = Reap();
    cef_termination_status_t ts;
    int code;
    if (result == cef_ipc::Channel::kMalformed) {
      ts = TS_PROTOCOL_ERROR;
      code = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      code = WTERMSIG(status);
      // Signal 11 (SIGSEGV) gives TS_PROCESS_CRASHED with code 11, while SIGKILL, including the
      // one Reap sends, gives TS_PROCESS_WAS_KILLED. Exit status 1 without a signal gives
      // TS_ABNORMAL_TERMINATION.
      ts = code == SIGKILL || code == SIGTERM ? TS_PROCESS_WAS_KILLED : TS_PROCESS_CRASHED;
    } else {
      code = WEXITSTATUS(status);
      ts = code == 0 ? TS_NORMAL_TERMINATION : TS_ABNORMAL_TERMINATION;
    }
    if (closing_) return;
    PostClosure(owner_, [self, ts, code] {
      // Looked at again because Close may run between the post and this task.
      if (!self->closing_) self->client_->OnRenderProcessTerminated(self.get(), ts, code);
    });
  }

  // Waits for the process; one that outlives its channel by two seconds is killed.
  int Reap() {
    // Polls with WNOHANG every 2 ms, since a blocking waitpid has no time limit. After SIGKILL the
    // wait may block, as the process cannot ignore that signal.
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_ || (r < 0 && errno != EINTR)) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    exit_signalled_ = WIFSIGNALED(status);
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status;
  }

  // Runs on the reader thread and only sorts frames by destination. A fetch and its cancel take
  // the same route to TID_IO, so the cancel cannot overtake. The values a task needs are copied
  // out, as the frame is gone when it runs.
  void Dispatch(Frame frame) {
    CefRefPtr<HostImpl> self(this);
    const std::vector<Value>& v = frame.values;
    switch (frame.type) {
      case FrameType::kFetch: {
        int id = static_cast<int>(v[0].i);
        std::string url = v[3].s;
        std::string initiator = v[5].s;
        PostClosure(TID_IO, [self, id, url, initiator] { self->StartFetch(id, url, initiator); });
        return;
      }
      case FrameType::kFetchCancel: {
        int id = static_cast<int>(v[0].i);
        PostClosure(TID_IO, [self, id] { self->CancelFetch(id); });
        return;
      }
      default:
        break;
    }
    // Held by pointer so that copying the closure does not copy the frame's data.
    auto shared = std::make_shared<Frame>(std::move(frame));
    PostClosure(owner_, [self, shared] { self->Deliver(*shared); });
  }

  // On the owner thread.
  void Deliver(const Frame& frame) {
    // Frames posted before Close may run after it; the client must not hear of them.
    if (closing_) return;
    const std::vector<Value>& v = frame.values;
    int browser_id = static_cast<int>(v.empty() ? 0 : v[0].i);
    switch (frame.type) {
      case FrameType::kReady:
        client_->OnRenderProcessReady(this);
        break;
      case FrameType::kProcessMessage:
        client_->OnProcessMessageReceived(this, browser_id, cef_ipc::FrameToMessage(frame));
        break;
      case FrameType::kConsole:
        client_->OnConsoleMessage(this, browser_id, v[1].i == cef_ipc::kConsoleError, v[2].s,
                                  v[3].s, static_cast<int>(v[4].i));
        break;
      case FrameType::kLoadEnd:
        client_->OnLoadEnd(this, browser_id, v[1].i, v[2].b, v[3].s);
        break;
      case FrameType::kLoadError:
        client_->OnLoadError(this, browser_id, v[1].i, v[2].b, v[3].s,
                             static_cast<cef_errorcode_t>(v[4].i));
        break;
      case FrameType::kBrowserDestroyed:
        client_->OnBrowserDestroyed(this, browser_id);
        break;
      default:
        break;
    }
  }

  CefRefPtr<CefRenderProcessHostClient> client_;
  CefThreadId owner_;
  pid_t pid_;
  cef_ipc::Channel channel_;
  std::thread reader_;
  // Goes from true to false once, when ReadLoop ends.
  std::atomic<bool> connected_{true};
  std::atomic<bool> closing_{false};
  int next_browser_id_ = 0;
  std::mutex mutex_;
  // Written by Reap under mutex_; means nothing before that.
  int exit_status_ = 0;
  bool exit_signalled_ = false;
  // On TID_IO only.
  std::map<int, std::shared_ptr<cef_browser::ResourceLoad>> loads_;
  IMPLEMENT_REFCOUNTING(HostImpl);
};

void FetchSink::OnResponse(int status, const std::string& mime, const std::string& redirect) {
  host_->SendFrame(Frame{FrameType::kFetchResponse,
                         {Value::Int(id_), Value::Int(status), Value::String(mime),
                          Value::String(redirect)}});
}

// Cuts the data into frames of at most kMaxChunk bytes, in order: two and a half times that size
// goes out as three frames.
void FetchSink::OnData(const std::string& chunk) {
  for (size_t at = 0; at < chunk.size(); at += cef_ipc::kMaxChunk)
    host_->SendFrame(Frame{FrameType::kFetchData,
                           {Value::Int(id_), Value::Binary(chunk.substr(at, cef_ipc::kMaxChunk))}});
}

// Dropping the entry makes a late CancelFetch for this id do nothing.
void FetchSink::OnComplete(cef_errorcode_t error) {
  host_->SendFrame(Frame{FrameType::kFetchComplete, {Value::Int(id_), Value::Int(error)}});
  host_->FetchDone(id_);
}

}  // namespace

// Must be called on a thread with a message loop, which becomes the owner thread. Blocks until the
// child has run exec or failed to, so a returned host stands for a started program; otherwise the
// result is null.
CefRefPtr<CefRenderProcessHost> CefRenderProcessHost::Launch(
    CefRefPtr<CefCommandLine> command_line, CefRefPtr<CefRenderProcessHostClient> client) {
  cefimpl::MessageLoop* loop = cefimpl::CurrentMessageLoop();
  if (!loop || !command_line || !client || command_line->GetProgram().empty()) return nullptr;

  CefRefPtr<CefCommandLine> child_line = command_line->Copy();
  child_line->AppendSwitchWithValue("type", "renderer");
  child_line->AppendSwitchWithValue("ipc-fd", std::to_string(kChildChannelFd));
  std::vector<CefString> words;
  child_line->GetArgv(words);
  std::vector<std::string> args;
  for (const CefString& w : words) args.push_back(w.ToString());
  // These pointers lead into args, which must not change from here on. The list is built before
  // fork because the child may not allocate memory.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  int sv[2];
  // Close-on-exec keeps both ends out of other programs this process starts; the child makes an
  // exception for its own end below.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return nullptr;
  // Tells the parent whether exec worked: it closes on exec, or carries errno.
  int status_pipe[2];
  if (pipe2(status_pipe, O_CLOEXEC) != 0) {
    close(sv[0]);
    close(sv[1]);
    return nullptr;
  }
  if (status_pipe[1] == kChildChannelFd) {
    // The child's dup2 onto that number must not hit the status pipe.
    int moved = fcntl(status_pipe[1], F_DUPFD_CLOEXEC, kChildChannelFd + 1);
    close(status_pipe[1]);
    status_pipe[1] = moved;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    close(status_pipe[0]);
    // If the socket already has the right number, dup2 would change nothing and leave
    // close-on-exec set, so the flag is cleared by hand. Otherwise dup2 makes a copy without the
    // flag.
    if (sv[1] == kChildChannelFd) {
      fcntl(kChildChannelFd, F_SETFD, 0);
    } else if (dup2(sv[1], kChildChannelFd) < 0) {
      int e = errno;
      (void)!write(status_pipe[1], &e, sizeof e);
      _exit(127);
    }
    // An ignored signal stays ignored across exec, so the default is restored for the new program.
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    int e = errno;
    (void)!write(status_pipe[1], &e, sizeof e);
    // Unlike exit, _exit runs no exit handlers and does not flush output buffers copied from the
    // parent.
    _exit(127);
  }
  // With a copy of the child's end still open here, the reader would never see the channel end.
  close(sv[1]);
  // The read below reaches end of file only when no write end is left, so the parent's must go
  // first.
  close(status_pipe[1]);
  if (pid < 0) {
    close(sv[0]);
    close(status_pipe[0]);
    return nullptr;
  }
  int child_errno = 0;
  ssize_t n;
  do {
    n = read(status_pipe[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  close(status_pipe[0]);
  // Zero bytes mean exec closed the pipe. A missing program sends ENOENT instead: the child is
  // collected, so no zombie stays, and errno is set last because the calls before may change it.
  if (n > 0) {
    close(sv[0]);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = child_errno;
    return nullptr;
  }
  CefRefPtr<HostImpl> host = new HostImpl(client, loop->thread_id(), pid, sv[0]);
  host->StartReader();
  return host.get();
}

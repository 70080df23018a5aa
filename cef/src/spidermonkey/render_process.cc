// CefExecuteProcess and the render process's main loop: the IPC socket, the
// renderer thread's tasks and its timers, in one poll on the calling thread.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>

#include "cef_app.h"
#include "cef_command_line.h"
#include "cef_process.h"
#include "cef_scheme.h"
#include "common/named_threads.h"
#include "ipc/ipc_channel.h"
#include "spidermonkey/page_loader.h"
#include "spidermonkey/render_host.h"

namespace cef_browser {
void InitGlobalCommandLine(int argc, const char* const* argv);
}

namespace {

using cef_browser::PageLoader;

class SchemeRegistrarImpl : public CefSchemeRegistrar {
 public:
  // The three flags are ignored and only the name is kept. An empty name is refused, and so is a
  // repeated one: the first call with "app" returns true, the second false.
  bool AddCustomScheme(const CefString& scheme_name, bool, bool, bool) override {
    std::string name = scheme_name.ToString();
    if (name.empty()) return false;
    return schemes_.insert(name).second;
  }

 private:
  std::set<std::string> schemes_;
  IMPLEMENT_REFCOUNTING(SchemeRegistrarImpl);
};

// Lets the page loader send frames without knowing the channel. The pointer is borrowed, so the
// channel must outlive the sender.
class ChannelSender : public cef_browser::FrameSender {
 public:
  explicit ChannelSender(cef_ipc::Channel* channel) : channel_(channel) {}
  bool Send(const cef_ipc::Frame& frame) override { return channel_->Send(frame); }

 private:
  cef_ipc::Channel* channel_;
};

// The descriptor named by --ipc-fd, or -1 when it is missing or no socket.
int ChannelDescriptor(CefRefPtr<CefCommandLine> command_line) {
  std::string text = command_line->GetSwitchValue("ipc-fd").ToString();
  if (text.empty()) return -1;
  char* end = nullptr;
  long fd = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "12x" leaves end at the x and is
  // refused. The range is checked before the value is narrowed to int.
  if (*end != '\0' || fd < 0 || fd > 65535) return -1;
  struct stat st;
  if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
  return static_cast<int>(fd);
}

// --max-document-size=BYTES, or the default when it is missing or no number.
size_t MaxDocumentSize(CefRefPtr<CefCommandLine> command_line) {
  std::string text = command_line->GetSwitchValue("max-document-size").ToString();
  char* end = nullptr;
  unsigned long long value = text.empty() ? 0 : std::strtoull(text.c_str(), &end, 10);
  // An empty text must be tested first, because end is still null then. The minus sign has its own
  // test because strtoull accepts it and wraps: "-1" would become the largest limit there is.
  if (text.empty() || *end != '\0' || value == 0 || text[0] == '-')
    return PageLoader::kDefaultMaxDocumentSize;
  return static_cast<size_t>(value);
}

// Runs until the browser process closes the channel. Returns the exit code.
int RunRenderer(CefRefPtr<CefApp> app, int fd) {
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  // Non-blocking, so that a read with nothing waiting cannot stall the tasks and timers that share
  // this thread.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::shared_ptr<cefimpl::MessageLoop> loop = cefimpl::BindCurrentThread(TID_RENDERER);
  if (!loop) return 1;
  cefimpl::StartThread(TID_IO);

  if (app) {
    CefRefPtr<SchemeRegistrarImpl> registrar = new SchemeRegistrarImpl();
    app->OnRegisterCustomSchemes(registrar.get());
  }

  int exit_code = 0;
  {
    // The order of these four matters. They are destroyed in reverse, so the host goes before the
    // loader it has as its client, and the loader before the sender and channel it writes to.
    cef_ipc::Channel channel(fd, cef_ipc::Direction::kToRender);
    ChannelSender sender(&channel);
    PageLoader loader(&sender, MaxDocumentSize(CefCommandLine::GetGlobalCommandLine()));
    cefimpl::RenderHost host(app, &loader);
    loader.SetHost(&host);
    if (!host.Start()) {
      exit_code = 1;
    } else {
      channel.Send(cef_ipc::Frame{cef_ipc::FrameType::kReady, {}});
      for (;;) {
        pollfd fds[2] = {{loop->wakeup_fd(), POLLIN, 0}, {fd, POLLIN, 0}};
        int r = poll(fds, 2, loop->NextDelayMs());
        // An interrupted poll is no error. It leaves both revents at their initial zero, so the
        // pass reads nothing and only runs ready tasks.
        if (r < 0 && errno != EINTR) {
          exit_code = 1;
          break;
        }
        // Any event counts, not just POLLIN: poll also reports a hangup or an error here, and Read
        // must run to learn that the channel is closed.
        if (fds[1].revents) {
          std::vector<cef_ipc::Frame> frames;
          cef_ipc::Channel::ReadResult result = channel.Read(&frames);
          if (result == cef_ipc::Channel::kMalformed) {
            // A browser process that breaks the protocol cannot be trusted
            // with anything more; the frames before the bad one are dropped too.
            exit_code = 1;
            break;
          }
          for (const cef_ipc::Frame& frame : frames) loader.HandleFrame(frame);
          // Tested after the frames are handled, so messages that arrived together with the close
          // still take effect.
          if (result == cef_ipc::Channel::kClosed) break;
        }
        loop->RunReady();
      }
    }
    loader.Shutdown();
    host.Shutdown();
  }
  cefimpl::StopThread(TID_IO);
  cefimpl::UnbindCurrentThread();
  return exit_code;
}

}  // namespace

int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void*) {
  cef_browser::InitGlobalCommandLine(args.argc, args.argv);
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  if (!command_line->HasSwitch("type")) return -1;
  // The type is read again after this callback, which holds the command line and may have changed
  // it.
  if (application) application->OnBeforeCommandLineProcessing(
      command_line->GetSwitchValue("type"), command_line);
  if (command_line->GetSwitchValue("type").ToString() != "renderer") return 1;
  int fd = ChannelDescriptor(command_line);
  if (fd < 0) return 1;
  return RunRenderer(application, fd);
}

// The process-message round trip of the WebKit engine, beside its anchor
// from the same run: a CefProcessMessage sent to the web process through
// CefRenderProcessHost and sent straight back by the render application
// (the engine's test extension), until it is delivered on TID_UI, against a
// bare WebKitUserMessage sent to a page and answered with a reply by a
// minimal extension (echo_extension.c). Median of 2,000 round trips, best of
// three rounds each, alternating; goal at most 1.5 times the anchor. Runs on a
// private Xvfb when DISPLAY is not set.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_report.h"
#include "runtime/cef_browser_host.h"
#include "runtime/cef_command_line.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPings = 2000;
constexpr int kRounds = 3;
const char kPage[] = "data:text/html,<p>bench</p>";

double Median(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return us[us.size() / 2];
}

// The engine's round trips: one browser whose messages come back.
class Pinger : public CefRenderProcessHostClient {
 public:
  void OnRenderProcessReady(CefRefPtr<CefRenderProcessHost> host) override {
    host_ = host;
    browser_ = host->CreateBrowser();
    host->LoadURL(browser_, kPage);
  }
  void OnLoadEnd(CefRefPtr<CefRenderProcessHost>, int, int64, bool is_main,
                 const CefString&) override {
    if (is_main && !loaded_) {
      loaded_ = true;
      CefQuitMessageLoop();
    }
  }
  bool OnProcessMessageReceived(CefRefPtr<CefRenderProcessHost>, int,
                                CefRefPtr<CefProcessMessage>) override {
    times_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent_).count());
    if (static_cast<int>(times_.size()) < kPings)
      Send();
    else
      CefQuitMessageLoop();
    return true;
  }
  void OnRenderProcessTerminated(CefRefPtr<CefRenderProcessHost>, cef_termination_status_t,
                                 int) override {
    std::fprintf(stderr, "the web process ended\n");
    std::exit(1);
  }

  double Round() {
    times_.clear();
    Send();
    CefRunMessageLoop();
    return Median(times_);
  }
  CefRefPtr<CefRenderProcessHost> host() const { return host_; }

 private:
  void Send() {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("Engine.Echo");
    message->GetArgumentList()->SetString(0, "ping");
    message->GetArgumentList()->SetInt(1, static_cast<int>(times_.size()));
    sent_ = Clock::now();
    host_->SendProcessMessage(browser_, message);
  }

  CefRefPtr<CefRenderProcessHost> host_;
  int browser_ = 0;
  bool loaded_ = false;
  Clock::time_point sent_;
  std::vector<double> times_;
  IMPLEMENT_REFCOUNTING(Pinger);
};

// The anchor: a view of its own context whose pages answer with replies.
struct Bare {
  WebKitWebView* view = nullptr;
  GMainLoop* loop = nullptr;
  std::vector<double> times;
  Clock::time_point sent;
};

void BareSend(Bare* bare);

void BareReply(GObject* source, GAsyncResult* result, gpointer data) {
  Bare* bare = static_cast<Bare*>(data);
  WebKitUserMessage* reply =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (!reply) {
    std::fprintf(stderr, "the anchor's page did not answer\n");
    std::exit(1);
  }
  bare->times.push_back(
      std::chrono::duration<double, std::micro>(Clock::now() - bare->sent).count());
  g_object_unref(reply);
  if (static_cast<int>(bare->times.size()) < kPings)
    BareSend(bare);
  else
    g_main_loop_quit(bare->loop);
}

void BareSend(Bare* bare) {
  bare->sent = Clock::now();
  webkit_web_view_send_message_to_page(
      bare->view,
      webkit_user_message_new("Echo",
                              g_variant_new("(si)", "ping", static_cast<int>(bare->times.size()))),
      nullptr, BareReply, bare);
}

void BareLoaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) g_main_loop_quit(static_cast<Bare*>(data)->loop);
}

double BareRound(Bare* bare) {
  bare->times.clear();
  BareSend(bare);
  g_main_loop_run(bare->loop);
  return Median(bare->times);
}

// A private X server for the run when there is no display.
pid_t StartDisplay() {
  if (std::getenv("DISPLAY")) return 0;
  int fds[2];
  if (pipe(fds) != 0) return 0;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    freopen("/dev/null", "w", stderr);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char number[32] = {0};
  ssize_t n = read(fds[0], number, sizeof number - 1);
  close(fds[0]);
  if (n <= 0) return 0;
  std::string display = ":" + std::string(number, n);
  display.erase(display.find_last_not_of("\n") + 1);
  setenv("DISPLAY", display.c_str(), 1);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  pid_t xvfb = StartDisplay();
  setenv("NO_AT_BRIDGE", "1", 0);
  CefMainArgs args(argc, argv);
  CefSettings settings;
  if (!CefInitialize(args, settings, nullptr, nullptr)) {
    std::fprintf(stderr, "the runtime did not start (no display?)\n");
    return 1;
  }
  CefRefPtr<Pinger> pinger = new Pinger;
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->SetProgram(ZENNO_TEST_EXTENSION_DIR);
  CefRefPtr<CefRenderProcessHost> host = CefRenderProcessHost::Launch(command_line, pinger.get());
  if (!host) return 1;
  CefRunMessageLoop();  // until the page has loaded

  Bare bare;
  bare.loop = g_main_loop_new(nullptr, FALSE);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_web_extensions_directory(context, ZENNO_ECHO_EXTENSION_DIR);
  bare.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bare.view));
  gtk_widget_show_all(window);
  g_signal_connect(bare.view, "load-changed", G_CALLBACK(BareLoaded), &bare);
  webkit_web_view_load_uri(bare.view, kPage);
  g_main_loop_run(bare.loop);

  double ours = 1e9, anchor = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    ours = std::min(ours, pinger->Round());
    anchor = std::min(anchor, BareRound(&bare));
  }
  std::printf(
      "process message round trip (median of %d, best of %d): %.1f us; bare "
      "WebKitUserMessage with a reply: %.1f us\n",
      kPings, kRounds, ours, anchor);
  bench_report("webkit_message_bench", "process message round trip (median)", ours, "us",
               "bare WebKitUserMessage ping-pong", anchor, "us", ours / anchor, "ratio <= 1.50",
               ours / anchor <= 1.5 ? 1 : 0);
  host->Close();
  host = nullptr;
  gtk_widget_destroy(window);
  CefShutdown();
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return 0;
}

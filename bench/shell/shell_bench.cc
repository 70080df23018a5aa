// Two figures of the two-process runtime, each beside an anchor measured in
// the same run:
//
// - zenno-shell started on a page until the page's first script has run (its
//   console.log line arrives on the shell's standard output), against
//   Python started until its first statement has printed (goal: median at
//   most 50 ms);
// - a process message sent to the render process and answered by it, until
//   the answer is delivered on the browser's UI thread, against a 64-byte
//   ping-pong over a bare UNIX socket pair between two threads (goal: median
//   at most 100 us).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "cef_browser_host.h"
#include "common/named_threads.h"
#include "protocol/messages.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string g_page;

// Starts argv with standard output on a pipe; returns the seconds until the
// first line arrives, then reaps the process.
double TimeToFirstLine(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return -1;
  std::vector<char*> argv;
  // execv takes writable char pointers, so argv points into this copy, which stays alive across
  // the fork.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  // Taken before fork, so the figure includes creating the process and loading the program.
  Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv.data());
    // Reached only when execv fails; the pipe then closes without a line and the parent returns
    // -1.
    _exit(127);
  }
  // The parent has to drop its write end, or the reads below would never see end of file after the
  // child exits.
  close(out[1]);
  char c = 0;
  double seconds = -1;
  // One byte at a time, so the clock stops right at the newline; end of file before one leaves
  // seconds at -1.
  while (read(out[0], &c, 1) == 1) {
    if (c == '\n') {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
  }
  // Drains later output until the pipe closes, so the child cannot block on a full pipe while
  // waitpid waits for it. This time is not counted.
  while (read(out[0], &c, 1) > 0) {
  }
  close(out[0]);
  waitpid(pid, nullptr, 0);
  return seconds;
}

void RunProcessTimes(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    double s = TimeToFirstLine(args);
    if (s < 0) {
      state.SkipWithError("no first line");
      return;
    }
    state.SetIterationTime(s);
  }
}

void BM_ShellToFirstScript(benchmark::State& state) {
  RunProcessTimes(state, {ZENNO_SHELL_PATH, "--engine", "spidermonkey", "--helper",
                          ZENNO_TEST_RENDERER_PATH, g_page});
}

void BM_PythonToFirstStatement(benchmark::State& state) {
  RunProcessTimes(state, {"/usr/bin/python3", "-c", "print('first')"});
}

// The browser side of the round trip: answers arrive on the UI thread.
class EchoClient : public CefRenderProcessHostClient {
 public:
  void OnRenderProcessReady(CefRefPtr<CefRenderProcessHost>) override { ready = true; }
  bool OnProcessMessageReceived(CefRefPtr<CefRenderProcessHost>, int,
                                CefRefPtr<CefProcessMessage> message) override {
    // Messages with other names are accepted but not counted, so they cannot end a round trip
    // early.
    if (message->GetName().ToString() == "Test.Echo.Reply") ++replies;
    return true;
  }
  bool ready = false;
  // A running count instead of a flag: each trip waits for it to pass its earlier value, and
  // nothing needs resetting.
  long replies = 0;
  IMPLEMENT_REFCOUNTING(EchoClient);
};

// Drives the UI loop from the calling thread until done() holds, or gives up after ten seconds and
// returns false. A condition that already holds returns at once, without polling.
bool RunUI(const std::function<bool()>& done) {
  std::shared_ptr<cefimpl::MessageLoop> loop = cefimpl::GetMessageLoop(TID_UI);
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    pollfd p = {loop->wakeup_fd(), POLLIN, 0};
    // Wakes early when the loop has work, and after 10 ms at the latest, so the deadline is still
    // checked when nothing arrives.
    poll(&p, 1, 10);
    loop->RunReady();
  }
  return true;
}

void BM_MessageRoundTrip(benchmark::State& state) {
  CefRefPtr<EchoClient> client = new EchoClient();
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->SetProgram(ZENNO_TEST_RENDERER_PATH);
  CefRefPtr<CefRenderProcessHost> host = CefRenderProcessHost::Launch(command_line, client.get());
  if (!host || !RunUI([&] { return client->ready; })) {
    state.SkipWithError("no render process");
    return;
  }
  int browser = host->CreateBrowser();
  for (auto _ : state) {
    // Read before the send, so the reply to this message has to raise it: the first trip waits for
    // replies to go from 0 to 1.
    long before = client->replies;
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("Test.Echo");
    m->GetArgumentList()->SetString(0, "ping");
    m->GetArgumentList()->SetInt(1, 42);
    host->SendProcessMessage(browser, m);
    if (!RunUI([&] { return client->replies > before; })) {
      state.SkipWithError("no answer");
      // Leaves by break and not return, so that the host is still closed below.
      break;
    }
  }
  host->Close();
}

void BM_SocketPingPong(benchmark::State& state) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  // Sends back whatever piece it has read, and ends once read returns 0 after the shutdown below.
  std::thread echo([fd = sv[1]] {
    char buf[64];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0 || write(fd, buf, static_cast<size_t>(n)) != n) return;
    }
  });
  char buf[64] = {1};
  for (auto _ : state) {
    if (write(sv[0], buf, sizeof buf) != sizeof buf) break;
    size_t got = 0;
    // A stream socket may deliver the 64 bytes in pieces, say 40 and then 24, so they are gathered
    // before the next message goes out.
    while (got < sizeof buf) {
      ssize_t n = read(sv[0], buf + got, sizeof buf - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  }
  // Ends the echo thread's blocking read. Without it join would wait forever, and the descriptors
  // are closed only after that thread has finished with them.
  shutdown(sv[0], SHUT_RDWR);
  echo.join();
  close(sv[0]);
  close(sv[1]);
}

// Manual time takes the seconds given to SetIterationTime, leaving out the wait for exit. Twenty
// iterations in three repetitions start 60 processes, and the median is that of the three
// repetition averages.
BENCHMARK(BM_ShellToFirstScript)->UseManualTime()->Iterations(20)->Repetitions(3)
    ->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
BENCHMARK(BM_PythonToFirstStatement)->UseManualTime()->Iterations(20)->Repetitions(3)
    ->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
BENCHMARK(BM_MessageRoundTrip)->Repetitions(5)->Unit(benchmark::kMicrosecond)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SocketPingPong)->Repetitions(5)->Unit(benchmark::kMicrosecond)
    ->ReportAggregatesOnly(true);

// Keeps the median time of each benchmark (seconds an iteration).
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The adjusted time is in the benchmark's own unit, so dividing by the multiplier gives
    // seconds: 42 ms becomes 42 / 1000 = 0.042. The key is the bare function name, without the
    // suffixes for iterations and repetitions, so main can look it up.
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        seconds[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp replaces the Xs in place, so this has to be a writable array.
  char dir[] = "/tmp/shell_benchXXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_page = std::string(dir) + "/first.html";
  // The temporary stream closes at the end of the statement, so the page is complete before a
  // shell opens it. TimeToFirstLine stops its clock at the logged line but then waits for the
  // output to close, hence the shutdown request straight after it.
  std::ofstream(g_page) << "<script>console.log('first'); testapp.send('" << kShutdownRequest
                        << "');</script>";
  CefMainArgs args(argc, argv);
  if (!CefInitialize(args, CefSettings(), nullptr, nullptr)) return 1;

  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  CefShutdown();
  std::remove(g_page.c_str());
  rmdir(dir);

  auto& s = reporter.seconds;
  // A benchmark filtered out on the command line leaves no entry, so a comparison is printed only
  // when both of its sides have a median.
  if (s.count("BM_ShellToFirstScript") && s.count("BM_PythonToFirstStatement")) {
    double shell_ms = s["BM_ShellToFirstScript"] * 1e3;
    double python_ms = s["BM_PythonToFirstStatement"] * 1e3;
    std::printf("zenno-shell start to first script: median %.1f ms; python3 start to first"
                " statement: %.1f ms; ratio %.2f (goal median <= 50 ms: %s)\n",
                shell_ms, python_ms, shell_ms / python_ms, shell_ms <= 50 ? "met" : "NOT met");
    bench_report("shell_bench", "zenno-shell start to first script", shell_ms, "ms",
                 "python3 start to first statement", python_ms, "ms", shell_ms / python_ms,
                 "median <= 50 ms", shell_ms <= 50);
  }
  if (s.count("BM_MessageRoundTrip") && s.count("BM_SocketPingPong")) {
    double trip_us = s["BM_MessageRoundTrip"] * 1e6;
    double socket_us = s["BM_SocketPingPong"] * 1e6;
    std::printf("process message round trip: median %.1f us; bare socket ping-pong: %.1f us;"
                " ratio %.1f (goal median <= 100 us: %s)\n",
                trip_us, socket_us, trip_us / socket_us, trip_us <= 100 ? "met" : "NOT met");
    bench_report("shell_bench", "process message round trip", trip_us, "us",
                 "bare socket ping-pong", socket_us, "us", trip_us / socket_us, "median <= 100 us",
                 trip_us <= 100);
  }
  return 0;
}

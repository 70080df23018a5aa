// The Core host's speed, each figure beside its anchor from the same run:
//
// - round trip of a ping, page to Core to page, over 10,000 pings (median and
//   99th percentile; goal: median at most 50 us and at most twice the
//   anchor's), against the same ping between two threads over a socket pair;
// - one-way throughput of 100,000 messages page to Core (goal: at least
//   200,000 a second), against 100,000 one-byte writes between two threads
//   over a socket pair.
//
// The page runs in zenno-shell (on a private Xvfb) with the real helper and the included
// reference Core, in a home directory of its own; the Core times the pings'
// arrivals (the page has no clock finer than a millisecond). Page runs and
// anchor runs alternate, three of each, and the best of each is printed, so a
// busy machine slows both alike.
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "testsupport/scratch.h"

extern char** environ;

namespace {

constexpr int kRounds = 3;
constexpr int kPings = 10000;
constexpr int kOneWay = 100000;
constexpr double kGoalMedianUs = 50.0;
constexpr double kGoalRatio = 2.0;
constexpr double kGoalPerSecond = 200000.0;

using Clock = std::chrono::steady_clock;

struct RoundTrip {
  double medianUs = 0;
  double p99Us = 0;
};

bool readByte(int fd) {
  char byte;
  return read(fd, &byte, 1) == 1;
}

bool writeByte(int fd) {
  const char byte = 1;
  return write(fd, &byte, 1) == 1;
}

RoundTrip anchorRoundTrip() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
  std::thread echo([&] {
    while (readByte(ends[1]) && writeByte(ends[1])) {
    }
  });
  std::vector<double> us;
  us.reserve(kPings);
  for (int i = 0; i < kPings; ++i) {
    Clock::time_point start = Clock::now();
    if (!writeByte(ends[0]) || !readByte(ends[0])) std::abort();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  shutdown(ends[0], SHUT_WR);
  echo.join();
  close(ends[0]);
  close(ends[1]);
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[us.size() * 99 / 100]};
}

double anchorOneWayPerSecond() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
  Clock::time_point start = Clock::now();
  std::thread reader([&] {
    char buffer[4096];
    long total = 0;
    while (total < kOneWay) {
      ssize_t n = read(ends[1], buffer, sizeof buffer);
      if (n <= 0) std::abort();
      total += n;
    }
  });
  for (int i = 0; i < kOneWay; ++i) {
    if (!writeByte(ends[0])) std::abort();
  }
  reader.join();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(ends[0]);
  close(ends[1]);
  return kOneWay / seconds;
}

// The number after `"key":` in a line of JSON; -1 when missing.
double jsonNumber(const std::string& line, const char* key) {
  std::string pattern = std::string("\"") + key + "\":";
  std::string::size_type at = line.find(pattern);
  return at == std::string::npos ? -1 : std::atof(line.c_str() + at + pattern.size());
}

// Runs the page; its "roundtrip" and "oneway" lines, or false.
bool runPage(std::string* roundTripLine, std::string* oneWayLine) {
  scratch::TempDir home;
  if (home.path().empty()) return false;
  std::string data = home / "data";
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);

  const char* shell = std::getenv("ZENNO_SHELL");
  if (shell == nullptr) shell = ZENNO_SHELL_PATH;
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // On a private display of its own, whether or not the machine has one.
  const char* argv[] = {
      "/usr/bin/python3", ZENNO_XVFB_SCRIPT, shell, "--timeout", "120", ZENNO_BENCH_PAGE, nullptr};
  pid_t pid;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return false;
  }

  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, n);
    // Without zenno_cef.shutdown the shell lingers: the page's last line ends it.
    if (text.find("\nDONE\n") != std::string::npos || text.compare(0, 5, "DONE\n") == 0) break;
  }
  close(out[0]);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);

  for (std::string::size_type start = 0; start < text.size();) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.compare(0, 10, "roundtrip ") == 0) *roundTripLine = line;
    if (line.compare(0, 7, "oneway ") == 0) *oneWayLine = line;
    start = end + 1;
  }
  if (roundTripLine->empty() || oneWayLine->empty()) {
    std::fprintf(stderr, "the page did not report; its output:\n%s\n", text.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main() {
  RoundTrip anchor{1e9, 1e9}, page{1e9, 1e9};
  double anchorRate = 0, pageRate = 0, messages = 0, ms = 0;
  for (int round = 0; round < kRounds; ++round) {
    RoundTrip a = anchorRoundTrip();
    if (a.medianUs < anchor.medianUs) anchor = a;
    anchorRate = std::max(anchorRate, anchorOneWayPerSecond());

    std::string roundTripLine, oneWayLine;
    if (!runPage(&roundTripLine, &oneWayLine)) return 1;
    RoundTrip p{jsonNumber(roundTripLine, "median_us"), jsonNumber(roundTripLine, "p99_us")};
    if (p.medianUs < page.medianUs) page = p;
    double roundMessages = jsonNumber(oneWayLine, "messages");
    double roundMs = jsonNumber(oneWayLine, "ms");
    if (roundMessages != kOneWay || roundMs <= 0) {
      std::fprintf(stderr, "the Core counted %.0f of %d messages\n", roundMessages, kOneWay);
      return 1;
    }
    if (roundMessages * 1000.0 / roundMs > pageRate) {
      messages = roundMessages;
      ms = roundMs;
      pageRate = roundMessages * 1000.0 / roundMs;
    }
  }

  std::printf("ping round trip, page -> Core -> page (%d pings through zenno-shell, best of %d):\n",
              kPings, kRounds);
  std::printf("  median %.1f us, p99 %.1f us\n", page.medianUs, page.p99Us);
  std::printf("  anchor, two threads over a socket pair: median %.1f us, p99 %.1f us\n",
              anchor.medianUs, anchor.p99Us);
  std::printf("  ratio (median): %.1fx the anchor; goal median <= %.0f us: %s\n",
              page.medianUs / anchor.medianUs, kGoalMedianUs,
              page.medianUs <= kGoalMedianUs ? "met" : "NOT met");
  std::printf("one way, page -> Core (%.0f messages in %.0f ms, best of %d):\n", messages, ms,
              kRounds);
  std::printf("  %.0f messages/s\n", pageRate);
  std::printf("  anchor, one-byte writes between two threads over a socket pair: %.0f /s\n",
              anchorRate);
  std::printf("  ratio: %.2fx the anchor; goal >= %.0f messages/s: %s\n", pageRate / anchorRate,
              kGoalPerSecond, pageRate >= kGoalPerSecond ? "met" : "NOT met");

  char goal[64];
  std::snprintf(goal, sizeof goal, "median <= %.0f us and ratio <= %.0f", kGoalMedianUs,
                kGoalRatio);
  bench_report("core_host_bench", "ping round trip page -> Core -> page (median)", page.medianUs,
               "us", "socket pair between two threads", anchor.medianUs, "us",
               page.medianUs / anchor.medianUs, goal,
               page.medianUs <= kGoalMedianUs && page.medianUs / anchor.medianUs <= kGoalRatio);
  std::snprintf(goal, sizeof goal, "figure >= %.0f messages/s", kGoalPerSecond);
  bench_report("core_host_bench", "one way page -> Core", pageRate, "messages/s",
               "one-byte writes over a socket pair", anchorRate, "/s", pageRate / anchorRate, goal,
               pageRate >= kGoalPerSecond);
  return 0;
}

// Log::writeln throughput against a raw write(2) loop of the same lines, for
// one thread and for eight threads sharing the log: once with rotation off,
// which the goal is about, and once with the helper's configuration (2 MiB,
// 5 backups), which adds the rotation check and the renames of rotation.
//
// Goal: with rotation off, one thread reaches at least 0.8 times the raw
// loop's lines per second.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench_report.h"
#include "orvellib/log.h"
#include "orvellib/osutil.h"
#include "orvellib/thread.h"
#include "testsupport/scratch.h"

namespace {

const char kText[] = "CoreInstaller.cc, onDownloadProgress (212): received 65536 of 1048576 bytes";

std::string gDir;
orvellib::Log gLog;          // no rotation
orvellib::Log gRotatingLog;  // the helper's process log configuration
int gRawFd = -1;

// The line Log::writeln produces for kText on this thread, byte for byte.
std::string formattedLine() {
  return "[12/31/2026 23:59:59.999 +000 >" + orvellib::Thread_posix::getCurrentThreadName() + "] " +
         kText + "\n";
}

void writeLines(benchmark::State& state, orvellib::Log& log) {
  const std::string text = kText;
  for (auto _ : state) {
    if (!log.writeln(text)) state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LogWriteln(benchmark::State& state) { writeLines(state, gLog); }
void BM_LogWritelnRotating(benchmark::State& state) { writeLines(state, gRotatingLog); }

void BM_RawWrite(benchmark::State& state) {
  const std::string line = formattedLine();
  for (auto _ : state) {
    if (write(gRawFd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations());
}

// Each figure is the median of five runs, and each log run follows its
// anchor directly, so that both see the same load on the machine.
void settings(benchmark::internal::Benchmark* b) {
  b->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_RawWrite)->Threads(1)->Apply(settings);
BENCHMARK(BM_LogWriteln)->Threads(1)->Apply(settings);
BENCHMARK(BM_LogWritelnRotating)->Threads(1)->Apply(settings);
BENCHMARK(BM_RawWrite)->Threads(8)->Apply(settings);
BENCHMARK(BM_LogWriteln)->Threads(8)->Apply(settings);
BENCHMARK(BM_LogWritelnRotating)->Threads(8)->Apply(settings);

// Keeps the median lines per second of each benchmark for the summary.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto rate = run.counters.find("items_per_second");
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
          rate != run.counters.end())
        rates[run.run_name.function_name + "/" + std::to_string(run.threads)] = rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  scratch::TempDir dir;
  if (dir.path().empty()) return 1;
  gDir = dir.path();
  gLog.configure(0, 0);
  if (!gLog.open(gDir + "/plain.log")) return 1;
  gRotatingLog.configure(2 * 1024 * 1024, 5);
  if (!gRotatingLog.open(gDir + "/zenno-browser.log")) return 1;
  gRawFd = open((gDir + "/raw.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (gRawFd == -1) return 1;

  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  gLog.close();
  gRotatingLog.close();
  close(gRawFd);
  orvellib::osutil::deleteTree(gDir);

  for (int threads : {1, 8}) {
    const std::string n = "/" + std::to_string(threads);
    auto raw = reporter.rates.find("BM_RawWrite" + n);
    if (raw == reporter.rates.end()) continue;
    for (const char* name : {"BM_LogWriteln", "BM_LogWritelnRotating"}) {
      auto log = reporter.rates.find(name + n);
      if (log == reporter.rates.end()) continue;
      const bool rotating = log->first.find("Rotating") != std::string::npos;
      const double ratio = log->second / raw->second;
      std::printf(
          "Log::writeln%s, %d thread%s: %.0f lines/s; raw write(2) loop: %.0f lines/s; ratio %.2f",
          rotating ? " (2 MiB, 5 backups)" : "", threads, threads == 1 ? "" : "s", log->second,
          raw->second, ratio);
      const bool goal = threads == 1 && !rotating;
      if (goal) std::printf(" (goal >= 0.80: %s)", ratio >= 0.8 ? "met" : "NOT met");
      std::printf("\n");
      const std::string figure = std::string("Log::writeln") + (rotating ? " rotating" : "") +
                                 ", " + std::to_string(threads) +
                                 (threads == 1 ? " thread" : " threads");
      bench_report("orvellib_log_bench", figure.c_str(), log->second, "lines/s",
                   "raw write(2) loop", raw->second, "lines/s", ratio, goal ? "ratio >= 0.80" : "-",
                   goal ? ratio >= 0.8 : -1);
    }
  }
  return 0;
}

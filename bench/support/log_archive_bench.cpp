// Throughput of the log archive (ar_create_zip) over a plug-in directory
// holding 200 MB of logs, beside `zip -r -q` of the same files in the same run.
// Goal: at least 0.9 times zip's throughput.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_report.h"
#include "support/log_archive.h"

namespace fs = std::filesystem;

namespace {

// Shared out evenly, this is 200,000,000 / 40 = 5,000,000 bytes for each file.
constexpr size_t kTotalBytes = 200u * 1000 * 1000;
constexpr int kFiles = 40;
constexpr double kGoal = 0.9;

// Filled once by makeFixture and only read afterwards. Both archives are written into root, beside
// plugin and not inside it, so they never become part of the input.
struct Fixture {
  fs::path root;
  fs::path plugin;
  std::vector<std::string> names;  // relative to plugin
  // Bytes really written. Slightly above kTotalBytes, since files end on whole lines, so
  // throughput is worked out from this figure.
  size_t bytes = 0;
};

// The benchmarks are registered as plain functions and reach the data through this global, so main
// must set it before running them.
Fixture* fixture = nullptr;

// Log lines as the client writes them: time stamp, thread, unit, a message with
// numbers and identifiers, so the data compresses as real logs do.
unsigned next(std::mt19937& rng) { return static_cast<unsigned>(rng()); }

// Each format in messages takes exactly two unsigned values, so whichever is drawn fits the same
// call; a new entry must do the same. The line number n serves as the clock: 3725 gives minute
// 3725 / 60 % 60 = 2 and second 5, under a fixed hour.
std::string logLine(std::mt19937& rng, unsigned n) {
  static const char* threads[] = {"ZennoCore", "ZennoReceive", "main", "7f3a2c1b4700"};
  static const char* messages[] = {
      "FETCH reply parsed: %u messages, %u bytes",
      "sendMessage: queued message %u of length %u",
      "imap connection %u idle for %u ms",
      "core.ini found, version 1.%u.%u",
      "notification for uid %u in folder INBOX.%u",
  };
  char buf[256];
  char message[128];
  snprintf(message, sizeof message, messages[next(rng) % 5], next(rng) % 100000, next(rng) % 65536);
  snprintf(buf, sizeof buf,
           "[2026-12-31 04:%02u:%02u.%03u UTC>%s] /Zenno/helper/src/unit_%u.cpp f%u %u: %s %08x\n",
           n / 60 % 60, n % 60, next(rng) % 1000, threads[next(rng) % 4], next(rng) % 30, next(rng) % 50,
           next(rng) % 900, message, static_cast<unsigned>(next(rng)));
  return buf;
}

Fixture* makeFixture() {
  auto* f = new Fixture;
  // A writable array, because mkdtemp puts the chosen name over the X's in place.
  char dir[] = "/tmp/support-bench-XXXXXX";
  if (!mkdtemp(dir)) abort();
  f->root = dir;
  f->plugin = f->root / "Plugin";
  // The fixed seed lets repeated runs of one build archive the same bytes.
  std::mt19937 rng(42);
  const size_t perFile = kTotalBytes / kFiles;
  for (int i = 0; i < kFiles; ++i) {
    // Spreads the files over four directories of ten: i = 0 gives "zenno-browser.log", i = 5 gives
    // "Core-1.1/zenno-browser.log.1".
    std::string name = (i % 4 == 0 ? "" : "Core-1." + std::to_string(i % 4) + "/") +
                       "zenno-browser.log" + (i < 4 ? "" : "." + std::to_string(i / 4));
    fs::create_directories((f->plugin / name).parent_path());
    std::ofstream out(f->plugin / name, std::ios::binary);
    size_t written = 0;
    // Stops at the first line that reaches perFile. The stream is closed at the end of each outer
    // pass, so the files are complete before anything is timed.
    for (unsigned n = 0; written < perFile; ++n) {
      std::string line = logLine(rng, n);
      out << line;
      written += line.size();
    }
    f->names.push_back(name);
    f->bytes += written;
  }
  return f;
}

void BM_ar_create_zip(benchmark::State& state) {
  std::string archive = (fixture->root / "ZennoLogs.zip").string();
  for (auto _ : state) {
    if (support::ar_create_zip(archive, fixture->plugin.string(), fixture->names) != 0) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("ar_create_zip failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture->bytes));
}

void BM_zip_r_q(benchmark::State& state) {
  fs::path archive = fixture->root / "zip.zip";
  // Changing directory first makes zip store paths relative to plugin; the archive path is
  // absolute and still leads to root.
  std::string command = "cd '" + fixture->plugin.string() + "' && zip -r -q '" +
                        archive.string() + "' .";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(archive);  // zip -r adds to an existing archive
    state.ResumeTiming();
    if (system(command.c_str()) != 0) {
      state.SkipWithError("zip failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture->bytes));
}

// Wall time is needed because zip works in a child process, whose processor time is not this
// process's. The fixed iteration count becomes part of the names main looks up.
BENCHMARK(BM_ar_create_zip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_zip_r_q)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Keeps each benchmark's throughput for the closing comparison.
class ThroughputReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations > 0 && run.real_accumulated_time > 0) {
        // Total bytes over total seconds: three passes of 200 MB in 6 s give 100 MB/s.
        mbPerSecond[run.benchmark_name()] = static_cast<double>(fixture->bytes) *
                                            static_cast<double>(run.iterations) /
                                            run.real_accumulated_time / 1e6;
      }
    }
  }
  std::map<std::string, double> mbPerSecond;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fixture = makeFixture();
  ThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  fs::remove_all(fixture->root);

  // These keys must match the registration, suffixes included. A benchmark that was filtered out
  // yields 0 here, and the comparison is skipped.
  double ours = reporter.mbPerSecond["BM_ar_create_zip/iterations:3/real_time"];
  double anchor = reporter.mbPerSecond["BM_zip_r_q/iterations:3/real_time"];
  if (ours > 0 && anchor > 0) {
    printf("log archive of %.0f MB: ar_create_zip %.1f MB/s, anchor zip -r -q %.1f MB/s, "
           "ratio %.2f (goal >= %.2f)\n",
           static_cast<double>(fixture->bytes) / 1e6, ours, anchor, ours / anchor, kGoal);
    char goal[32];
    snprintf(goal, sizeof goal, "ratio >= %.2f", kGoal);
    bench_report("support_log_archive_bench", "log archive (ar_create_zip)", ours, "MB/s",
                 "zip -r -q", anchor, "MB/s", ours / anchor, goal, ours / anchor >= kGoal);
  }
  delete fixture;
  benchmark::Shutdown();
  return 0;
}

// Eight library threads write through one rotating Log at once; afterwards
// every line must be found whole, exactly once and in its thread's order.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <cstdio>
#include <memory>
#include <vector>

#include "log_test_support.h"
#include "orvellib/log.h"
#include "orvellib/thread.h"
#include "testsupport/scratch.h"

namespace {

// The pattern below reads a writer's number as a single digit, so more than ten threads would not
// match.
constexpr int kThreads = 8;
// Line numbers are matched as exactly five digits, which allows up to 100000 lines.
constexpr int kLinesPerThread = 20000;
constexpr long long kMaximumSize = 256 * 1024;
// 160,000 lines of about 90 bytes fill some 55 files of 256 KiB.
constexpr int kBackups = 100;

// Puts its index into both the thread name and the text, so that the test can tell when the prefix
// of one thread stands before the text of another. The base constructor already creates the
// thread, but run() waits for start(), by which time log_ and index_ are set.
class Writer : public orvellib::Thread_posix {
 public:
  Writer(orvellib::Log& log, int index)
      : Thread_posix("Writer" + std::to_string(index), false), log_(log), index_(index) {}
  void run() override {
    char text[64];
    for (int i = 0; i < kLinesPerThread; ++i) {
      std::snprintf(text, sizeof text, "writer %d line %05d payload-payload-payload", index_, i);
      if (!log_.writeln(text)) failures_++;
    }
  }
  // Needs no atomic: only the writer's own thread changes it, and the test reads it after join.
  int failures_ = 0;

 private:
  orvellib::Log& log_;
  int index_;
};

TEST(LogStressTest, ConcurrentWritersWithRotationLoseNoLine) {
  scratch::TempDir dir;
  const std::string path = dir / "stress.log";
  orvellib::Log log;
  log.configure(kMaximumSize, kBackups);
  ASSERT_TRUE(log.open(path));

  std::vector<std::unique_ptr<Writer>> writers;
  for (int i = 0; i < kThreads; ++i) writers.push_back(std::make_unique<Writer>(log, i));
  for (auto& writer : writers) ASSERT_TRUE(writer->start());
  // The threads use the Writer objects and the log, so all must have ended before the counts are
  // read and the log is closed.
  for (auto& writer : writers) ASSERT_TRUE(writer->join());
  for (auto& writer : writers) EXPECT_EQ(writer->failures_, 0);
  ASSERT_TRUE(log.close());

  // Oldest file first: path.N ... path.1, path.
  std::vector<std::string> files;
  // Counts down because the highest number is the oldest file; the order check below relies on
  // reading the lines as they were written.
  for (int n = kBackups; n >= 1; --n) {
    const std::string backup = path + "." + std::to_string(n);
    if (access(backup.c_str(), F_OK) == 0) files.push_back(backup);
  }
  files.push_back(path);
  // With fewer files than backups allowed, rotation has not yet reached the limit at which it
  // drops one.
  ASSERT_LT(files.size(), static_cast<size_t>(kBackups))
      << "the oldest backups may have been dropped";
  ASSERT_GT(files.size(), 10u) << "rotation did not happen";

  // The groups are the writer in the thread name, the writer in the text and the line number. The
  // zone takes three or four digits, as in +100 and +1000.
  const boost::regex line(
      R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} [-+]\d{3,4} >Writer(\d)\] writer (\d) line (\d{5}) payload-payload-payload)");
  // The line number expected next from each thread: a lost line shows as a number too high, a
  // repeated one as a number too low.
  std::vector<int> next(kThreads, 0);
  size_t total = 0;
  for (const std::string& file : files) {
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_LE(info.st_size, kMaximumSize) << file;
    const std::string content = scratch::readFile(file);
    ASSERT_FALSE(content.empty()) << file;
    ASSERT_EQ(content.back(), '\n') << file << " ends inside a line";
    for (const std::string& text : logtest::lines(file)) {
      boost::smatch m;
      ASSERT_TRUE(boost::regex_match(text, m, line)) << file << ": " << text;
      const int thread = std::stoi(m[1]);
      ASSERT_EQ(std::stoi(m[2]), thread);
      // Each thread's lines appear once each, in the order it wrote them.
      ASSERT_EQ(std::stoi(m[3]), next[thread]) << file << ": " << text;
      ++next[thread];
      ++total;
    }
  }
  EXPECT_EQ(total, static_cast<size_t>(kThreads) * kLinesPerThread);
  // Catches lines missing at a thread's end, which leave no later number to stand out.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLinesPerThread) << "thread " << t;
}

}  // namespace

// Close and open of a Log while its writers keep rotating it: the log must
// end closed when it was last closed, with no descriptor left behind and
// none closed twice (a second close of a number the system has handed out
// again would close someone else's file: the canary's here).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "orvellib/log.h"
#include "testsupport/scratch.h"

namespace {

constexpr int kWriters = 4;
// At most this many cycles, and no longer than this: with the mutex taken,
// a close waits behind the writers, which keep it busy.
constexpr int kCycles = 20000;
constexpr auto kLongest = std::chrono::milliseconds(500);

using scratch::openDescriptors;

TEST(LogCloseStressTest, CloseAndOpenDuringRotationsNeverCloseADescriptorTwice) {
  scratch::TempDir dir;
  const std::string path = dir / "close.log";
  orvellib::Log log;
  // A rotation every few lines.
  log.configure(300, 2);
  const int before = openDescriptors();
  ASSERT_TRUE(log.open(path));

  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i)
    writers.emplace_back([&log, &stop] {
      while (!stop.load()) log.writeln("a line of about eighty bytes in all, prefix included");
    });
  // Descriptors opened and checked all the time: one closed by someone else
  // shows as EBADF.
  std::atomic<int> canaryClosedByOthers{0};
  std::thread canary([&stop, &canaryClosedByOthers] {
    while (!stop.load()) {
      int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      std::this_thread::yield();
      if (fcntl(fd, F_GETFD) == -1)
        ++canaryClosedByOthers;
      else
        close(fd);
    }
  });

  int reopenedBehindClose = 0;
  const auto end = std::chrono::steady_clock::now() + kLongest;
  for (int cycle = 0; cycle < kCycles && std::chrono::steady_clock::now() < end; ++cycle) {
    log.close();
    std::this_thread::yield();
    if (log.isOpen()) ++reopenedBehindClose;
    ASSERT_TRUE(log.open(path));
  }
  stop = true;
  for (std::thread& writer : writers) writer.join();
  canary.join();
  EXPECT_TRUE(log.close());
  EXPECT_FALSE(log.isOpen());

  EXPECT_EQ(reopenedBehindClose, 0) << "a rotation re-opened the log after close returned";
  EXPECT_EQ(canaryClosedByOthers.load(), 0) << "the log closed a descriptor that was not its own";
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace

/*
 * Exercises Thread_posix through a subclass whose run() calls a function supplied by the test. A
 * thread object does nothing until start(), and the tests then join it before reading what its
 * body wrote to their local variables. The fixture opens the shared dlog on a file in a scratch
 * directory, so that names and lifecycle messages can be checked in the log text. The detached
 * case cannot be joined and waits on an event set by the destructor instead.
 */
#include "orvellib/thread.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "log_test_support.h"
#include "orvellib/code_logger.h"
#include "orvellib/event.h"
#include "testsupport/scratch.h"

namespace {

using orvellib::Event_posix;
using orvellib::Thread_posix;

// Passes itself to the body so that a test can call members such as exit() from inside the running
// thread.
class BodyThread : public Thread_posix {
 public:
  BodyThread(const std::string& name, bool detached, std::function<void(BodyThread&)> body,
             Event_posix* destroyed = nullptr)
      : Thread_posix(name, detached), body_(std::move(body)), destroyed_(destroyed) {}
  ~BodyThread() override {
    if (destroyed_) destroyed_->set();
  }
  void run() override { body_(*this); }

 private:
  std::function<void(BodyThread&)> body_;
  // Not owned and may be null; the event must outlive this object, whose destructor sets it.
  Event_posix* destroyed_;
};

std::string systemName() {
  // Linux limits a thread name to 15 characters plus the terminating zero. Zero-filling leaves ""
  // if the call fails.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// Describes the calling thread, so it has to run inside the thread whose identifier is wanted.
std::string hexId() {
  char text[32];
  snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(pthread_self()));
  return text;
}

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(orvellib::dlog.open(path_)); }
  // Runs before the fixture's members are destroyed, so the log is closed while dir_ still exists.
  void TearDown() override { orvellib::dlog.close(); }

  scratch::TempDir dir_;
  // Must stay declared after dir_, since members are initialised in declaration order and this one
  // is built from it.
  const std::string path_ = dir_ / "threads.log";
};

TEST_F(ThreadTest, RunsOnlyAfterStart) {
  // Atomic because the check before start() must be well defined even if the thread wrongly runs
  // early.
  std::atomic<bool> ran(false);
  BodyThread thread("Waiter", false, [&](BodyThread&) { ran = true; });
  // Long enough for a thread that ignored the start event to have run.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ran);
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(thread.join());
  EXPECT_TRUE(ran);
}

TEST_F(ThreadTest, NameShowsInLogLinesAndSystemThreadList) {
  struct Seen {
    std::string library, system;
  };
  // The library keeps the full name, while the system's copy is cut to 15 characters:
  // "ZennoReceiveThreadLong" becomes "ZennoReceiveThr".
  const struct {
    std::string given, library, system;
  } cases[] = {
      {"ZennoCore", "ZennoCore", "ZennoCore"},
      {"ZennoReceive", "ZennoReceive", "ZennoReceive"},
      {"ZennoReceiveThreadLong", "ZennoReceiveThreadLong", "ZennoReceiveThr"},
  };
  for (const auto& c : cases) {
    // Written by the thread without a lock; join() makes the values visible here and ends the
    // thread before they go out of scope.
    Seen seen;
    BodyThread thread(c.given, false, [&](BodyThread&) {
      seen.library = Thread_posix::getCurrentThreadName();
      seen.system = systemName();
      orvellib::dlog.writeln("hello from " + seen.library);
    });
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(thread.join());
    EXPECT_EQ(seen.library, c.library);
    EXPECT_EQ(seen.system, c.system);
    EXPECT_EQ(thread.getName(), c.library);
    EXPECT_NE(scratch::readFile(path_).find(" >" + c.library + "] hello from " + c.library),
              std::string::npos);
  }
}

TEST_F(ThreadTest, UnnamedAndForeignThreadsUseTheirIdentifier) {
  std::string library, expected;
  BodyThread thread("", false, [&](BodyThread&) {
    library = Thread_posix::getCurrentThreadName();
    expected = hexId();
  });
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(thread.join());
  EXPECT_EQ(library, expected);
  // The identifier is still available from the object after the thread has ended.
  EXPECT_EQ(thread.getName(), expected);

  std::string foreign, foreignExpected;
  // A plain std::thread has no Thread_posix object, yet both the name lookup and the log must cope
  // with it.
  std::thread other([&] {
    foreign = Thread_posix::getCurrentThreadName();
    foreignExpected = hexId();
    orvellib::dlog.writeln("foreign");
  });
  other.join();
  EXPECT_EQ(foreign, foreignExpected);
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  EXPECT_EQ(foreign.rfind("0x", 0), 0u);
  EXPECT_NE(scratch::readFile(path_).find(" >" + foreign + "] foreign"), std::string::npos);
}

TEST_F(ThreadTest, LogsCreationAndExit) {
  BodyThread thread("Logged", false, [](BodyThread&) {});
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(thread.join());
  const auto all = logtest::lines(path_);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(logtest::textOf(all[0]).rfind("orvellib/src/thread.cc, Thread_posix (", 0), 0u)
      << all[0];
  EXPECT_NE(all[0].find("): Created thread Logged."), std::string::npos);
  // The body returns normally, yet the line comes from exit and carries the thread's own name.
  EXPECT_NE(all[1].find(" >Logged] orvellib/src/thread.cc, exit ("), std::string::npos) << all[1];
  EXPECT_NE(all[1].find("): Exiting thread."), std::string::npos);
}

TEST_F(ThreadTest, ExitEndsRunEarly) {
  std::atomic<bool> after(false);
  BodyThread thread("Early", false, [&](BodyThread& self) {
    // Does not return to the body, so the assignment below is never reached, and join() still
    // succeeds.
    self.exit(3);
    after = true;
  });
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(thread.join());
  EXPECT_FALSE(after);
}

TEST_F(ThreadTest, DetachedThreadDeletesItself) {
  Event_posix destroyed(true, false);
  // Allocated with new because the object deletes itself when the thread finishes.
  auto* thread = new BodyThread(
      "Detached", true, [](BodyThread&) {}, &destroyed);
  // A detached thread cannot be joined; the failure is logged.
  EXPECT_FALSE(thread->join());
  EXPECT_NE(scratch::readFile(path_).find("Unable to join thread Detached."), std::string::npos);
  // From here the object may already be gone, so only the event is used afterwards.
  ASSERT_TRUE(thread->start());
  EXPECT_EQ(destroyed.wait(5000), 0);
}

}  // namespace

/*
 * Checks Event_posix in both reset modes, first from one thread and then with threads blocked in
 * wait, and afterwards the millisecond clock and timer. The tests expect wait to return 0 for a
 * set event and -2 for a time-out, and use -1 to wait without limit. The threaded tests sleep
 * briefly before set, to let the waiters block first.
 */
#include "orvellib/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "orvellib/interval_timer.h"

namespace {

using orvellib::Event_posix;

TEST(EventTest, ResetModes) {
  // wait(0) after each step of: construct, wait, set, wait, wait, reset, wait.
  const struct {
    bool manual, initial;
    int first, afterSet, again, afterReset;
  } cases[] = {
      {false, false, -2, 0, -2, -2},
      {false, true, 0, 0, -2, -2},
      {true, false, -2, 0, 0, -2},
      {true, true, 0, 0, 0, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
    Event_posix event(c.manual, c.initial);
    EXPECT_EQ(event.wait(0), c.first);
    EXPECT_TRUE(event.set());
    // An event that counted its sets would answer 0 to both waits below, even with automatic
    // reset.
    EXPECT_TRUE(event.set());  // setting a set event changes nothing
    EXPECT_EQ(event.wait(0), c.afterSet);
    EXPECT_EQ(event.wait(0), c.again);
    // Set again so that reset has something to clear: with automatic reset the waits above have
    // already used up the signal.
    EXPECT_TRUE(event.set());
    EXPECT_TRUE(event.reset());
    EXPECT_TRUE(event.reset());
    EXPECT_EQ(event.wait(0), c.afterReset);
  }
}

TEST(EventTest, TimeOutWaitsAtLeastTheTimeOut) {
  Event_posix event(false, false);
  orvellib::IntervalTimer timer;
  EXPECT_EQ(event.wait(60), -2);
  EXPECT_GE(timer.elapsed(), 59u);
}

TEST(EventTest, SetWakesABlockedWaiter) {
  for (bool manual : {false, true}) {
    Event_posix event(manual, false);
    // Starts at 1, which is neither of the results used here, so a 0 must come from wait.
    std::atomic<int> result(1);
    std::thread waiter([&] { result = event.wait(-1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.set();
    waiter.join();
    EXPECT_EQ(result, 0);
  }
}

// Several waiters with a time-out, one set(): how many of them return 0.
int releasedBy(bool manual, int waiters) {
  Event_posix event(manual, false);
  std::atomic<int> released(0), timedOut(0);
  std::vector<std::thread> threads;
  for (int i = 0; i < waiters; ++i) {
    // The time-out lets the waiters that are not released finish too: with automatic reset and
    // three waiters, one returns 0 and two run out.
    threads.emplace_back([&] { (event.wait(300) == 0 ? released : timedOut)++; });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  event.set();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(released + timedOut, waiters);
  return released;
}

TEST(EventTest, AutomaticResetReleasesOneWaiter) { EXPECT_EQ(releasedBy(false, 3), 1); }

TEST(EventTest, ManualResetReleasesEveryWaiterAndStaysSet) { EXPECT_EQ(releasedBy(true, 3), 3); }

TEST(IntervalTimerTest, TicksAreWallClockMilliseconds) {
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  uint32_t ticks = orvellib::getTicks();
  // Unsigned subtraction stays right when the 32-bit count wraps: from 4294967290 to 4 is 10. now
  // is read first, as a tick count behind it would give a huge difference.
  EXPECT_LE(static_cast<uint32_t>(ticks - static_cast<uint32_t>(now)), 50u);
  orvellib::IntervalTimer timer;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(timer.elapsed(), 19u);
  timer.restart();
  EXPECT_LT(timer.elapsed(), 20u);
}

}  // namespace

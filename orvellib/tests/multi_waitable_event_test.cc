/*
 * Checks an event that keeps its state as a byte in a pipe, so that it can be waited for alone or
 * in a list with ordinary descriptors. The single wait gives 0 on success and the list wait the
 * index of a ready entry; both give -2 on a timeout. A successful wait takes the byte of an
 * automatic event, but leaves manual events and plain descriptors ready. Tests with several steps
 * therefore depend on what earlier waits left behind.
 */
#include "orvellib/multi_waitable_event.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using orvellib::MultiWaitableEvent_posix;
using Descriptor = MultiWaitableEvent_posix::descriptor_type;

// A pipe for the multi-descriptor wait, closed at the end of the test.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void fill() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
  void closeRead() {
    // Setting the field to -1 lets a test close an end early without the destructor closing it
    // again, when the number might already belong to another descriptor.
    if (fds[0] != -1) close(fds[0]);
    fds[0] = -1;
  }
  void closeWrite() {
    if (fds[1] != -1) close(fds[1]);
    fds[1] = -1;
  }
  // A null event marks a plain descriptor: the wait reports it but has no event to reset, so the
  // byte stays in the pipe.
  Descriptor descriptor() const { return Descriptor{nullptr, fds[0]}; }
  int fds[2] = {-1, -1};
};

TEST(MultiWaitableEventTest, StateLivesInThePipe) {
  for (bool manual : {false, true}) {
    SCOPED_TRACE(manual);
    MultiWaitableEvent_posix event(manual, true);
    EXPECT_TRUE(event.is_set());
    EXPECT_TRUE(event.reset());
    EXPECT_FALSE(event.is_set());
    EXPECT_EQ(event.wait(0), -2);

    EXPECT_TRUE(event.set());
    // Were a second byte written, the automatic event would satisfy the second wait below as well,
    // where -2 is expected.
    EXPECT_TRUE(event.set());  // still one byte
    EXPECT_EQ(event.wait(0), 0);
    // A manual-reset event stays set; an automatic one was taken by the wait.
    EXPECT_EQ(event.is_set(), manual);
    EXPECT_EQ(event.wait(0), manual ? 0 : -2);
    event.reset();
    EXPECT_FALSE(event.is_set());
  }
  MultiWaitableEvent_posix unset(false, false);
  EXPECT_FALSE(unset.is_set());
}

TEST(MultiWaitableEventTest, AutomaticResetReleasesOneOfSeveralWaiters) {
  MultiWaitableEvent_posix event(false, false);
  std::atomic<int> released(0), timedOut(0);
  std::vector<std::thread> waiters;
  // Both kinds of wait return 0 here, the list wait because its one entry has index 0, so all
  // three threads count in the same way. The timeout lets the two losers finish.
  for (int i = 0; i < 2; ++i)
    waiters.emplace_back([&] { (event.wait(300) == 0 ? released : timedOut)++; });
  // And one more through the multi-descriptor wait.
  waiters.emplace_back([&] {
    (MultiWaitableEvent_posix::wait({event.descriptor()}, 300) == 0 ? released : timedOut)++;
  });
  // This gives the threads time to block first. A late thread does not change the counts, because
  // the event stays set until one waiter takes it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  event.set();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(released, 1);
  EXPECT_EQ(timedOut, 2);
  EXPECT_FALSE(event.is_set());
}

TEST(MultiWaitableEventTest, WaitOnDescriptorsReturnsTheLastReadyIndex) {
  Pipe a, b, c;
  b.fill();
  c.fill();
  EXPECT_EQ(MultiWaitableEvent_posix::wait({a.descriptor(), b.descriptor(), c.descriptor()}, 1000),
            2);
  // b is still ready although the wait before saw it too, since plain descriptors are not read.
  EXPECT_EQ(MultiWaitableEvent_posix::wait({a.descriptor(), b.descriptor()}, 1000), 1);
  EXPECT_EQ(MultiWaitableEvent_posix::wait({a.descriptor()}, 20), -2);
}

TEST(MultiWaitableEventTest, HangUpEndsTheWalk) {
  Pipe hungUp, ready;
  // With its write end closed, an empty pipe reports a hang-up. The entries are examined in list
  // order, so in the first call the walk stops before it gets to the ready pipe and has no index
  // to return.
  hungUp.closeWrite();
  ready.fill();
  EXPECT_EQ(MultiWaitableEvent_posix::wait({hungUp.descriptor(), ready.descriptor()}, 1000), -1);
  // A hang-up after a ready entry keeps that entry's index.
  EXPECT_EQ(MultiWaitableEvent_posix::wait({ready.descriptor(), hungUp.descriptor()}, 1000), 0);
}

TEST(MultiWaitableEventTest, EventsAndDescriptorsTogether) {
  MultiWaitableEvent_posix automatic(false, false), manual(true, false);
  Pipe pipe;
  const std::vector<Descriptor> all = {automatic.descriptor(), pipe.descriptor(),
                                       manual.descriptor()};

  automatic.set();
  EXPECT_EQ(MultiWaitableEvent_posix::wait(all, 1000), 0);
  EXPECT_FALSE(automatic.is_set());  // taken by the waiter

  manual.set();
  EXPECT_EQ(MultiWaitableEvent_posix::wait(all, 1000), 2);
  EXPECT_TRUE(manual.is_set());
  // Left set, the manual event would end the blocking wait below at once with index 2.
  manual.reset();

  // A waiter blocked on all three wakes for the plain descriptor.
  std::atomic<int> result(-3);
  // A timeout of -1 waits without limit, so a missed wake-up would show as a hang in join().
  std::thread waiter([&] { result = MultiWaitableEvent_posix::wait(all, -1); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  pipe.fill();
  waiter.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(MultiWaitableEvent_posix::null_descriptor.event, nullptr);
  EXPECT_EQ(MultiWaitableEvent_posix::null_descriptor.fd, -1);
}

}  // namespace

// Named threads, task order, delayed tasks, references held by tasks and the
// two ways of driving a loop.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/named_threads.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"

namespace {

using runtime::common::MessageLoop;
using Clock = std::chrono::steady_clock;

// A one-shot signal with a bounded wait, so a lost task fails the test instead
// of hanging it.
class Signal {
 public:
  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    cv_.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

// Records where and whether it was destroyed.
class Tracker : public CefBase {
 public:
  explicit Tracker(std::thread::id* destroyed_on) : destroyed_on_(destroyed_on) {}
  ~Tracker() { *destroyed_on_ = std::this_thread::get_id(); }
  void Touch(int* calls) { ++*calls; }

 private:
  std::thread::id* destroyed_on_;
  IMPLEMENT_REFCOUNTING(Tracker);
};

class TaskTest : public ::testing::Test {
 protected:
  void TearDown() override {
    runtime::common::StopAllThreads();
    runtime::common::UnbindCurrentThread();
  }
};

void Append(std::vector<int>* out, int value) { out->push_back(value); }
void SetSignal(Signal* signal) { signal->Set(); }
void RecordThread(std::thread::id* out, Signal* done) {
  *out = std::this_thread::get_id();
  done->Set();
}

TEST_F(TaskTest, BindingMakesTheThreadNamed) {
  EXPECT_FALSE(CefCurrentlyOn(TID_RENDERER));
  auto loop = runtime::common::BindCurrentThread(TID_RENDERER);
  ASSERT_TRUE(loop);
  EXPECT_TRUE(CefCurrentlyOn(TID_RENDERER));
  EXPECT_FALSE(CefCurrentlyOn(TID_IO));
  // One loop per identifier, one identifier per thread.
  EXPECT_FALSE(runtime::common::BindCurrentThread(TID_UI));
  std::thread([] { EXPECT_FALSE(runtime::common::BindCurrentThread(TID_RENDERER)); }).join();
  EXPECT_FALSE(runtime::common::StartThread(TID_RENDERER));
  runtime::common::UnbindCurrentThread();
  EXPECT_FALSE(CefCurrentlyOn(TID_RENDERER));
  // Free again after unbinding.
  EXPECT_TRUE(runtime::common::BindCurrentThread(TID_RENDERER));
}

TEST_F(TaskTest, TasksRunInPostingOrderOnTheirThread) {
  ASSERT_TRUE(runtime::common::StartThread(TID_FILE));
  ASSERT_TRUE(runtime::common::StartThread(TID_IO));
  std::vector<int> order;
  std::atomic<int> wrong_thread{0};
  Signal done;
  for (int i = 0; i < 200; ++i) {
    // Alternate the two kinds so a queue that reordered by kind would show.
    if (i % 2) {
      ASSERT_TRUE(CefPostTask(TID_FILE, NewCefRunnableFunction(&Append, &order, i)));
    } else {
      ASSERT_TRUE(CefPostTask(TID_FILE, NewCefRunnableFunction([&order, &wrong_thread, i] {
                                if (!CefCurrentlyOn(TID_FILE) || CefCurrentlyOn(TID_IO))
                                  ++wrong_thread;
                                order.push_back(i);
                              })));
    }
  }
  // A hop to another thread and back still comes after everything posted before it.
  CefPostTask(TID_FILE, NewCefRunnableFunction([&] {
                CefPostTask(TID_IO, NewCefRunnableFunction([&] {
                              CefPostTask(TID_FILE, NewCefRunnableFunction(&SetSignal, &done));
                            }));
              }));
  ASSERT_TRUE(done.Wait());
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(wrong_thread, 0);
}

// Several threads post to a loop that the test drives from its own poll loop, as
// the render process does: every task arrives, each poster's in its order, and
// no wake-up is lost (a lost one would leave poll waiting with tasks queued).
TEST_F(TaskTest, ManyPostersToOnePolledLoop) {
  auto loop = runtime::common::BindCurrentThread(TID_RENDERER);
  ASSERT_TRUE(loop);
  const int kPosters = 4, kTasks = 2000;
  std::vector<int> last(kPosters, -1);
  int received = 0, out_of_order = 0;
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kTasks; ++i) {
        CefPostTask(TID_RENDERER, NewCefRunnableFunction([&, p, i] {
                      if (!CefCurrentlyOn(TID_RENDERER) || last[p] != i - 1) ++out_of_order;
                      last[p] = i;
                      ++received;
                    }));
        if (i % 500 == 0) std::this_thread::yield();
      }
    });
  }
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  while (received < kPosters * kTasks && Clock::now() < deadline) {
    pollfd pfd = {loop->wakeup_fd(), POLLIN, 0};
    int timeout = loop->NextDelayMs();
    if (poll(&pfd, 1, timeout < 0 ? 5000 : timeout) == 0 && timeout < 0) {
      ADD_FAILURE() << "woken by nothing with " << received << " tasks run";
      break;
    }
    loop->RunReady();
  }
  for (auto& t : posters) t.join();
  loop->RunUntilIdle();
  EXPECT_EQ(received, kPosters * kTasks);
  EXPECT_EQ(out_of_order, 0);
}

TEST_F(TaskTest, DelayedTasksRunWhenDueInDeadlineOrder) {
  auto loop = runtime::common::BindCurrentThread(TID_RENDERER);
  EXPECT_EQ(loop->NextDelayMs(), -1);
  std::vector<int> order;
  Clock::time_point start = Clock::now();
  std::vector<Clock::duration> ran_after(4);
  auto record = [&](int id) {
    return NewCefRunnableFunction([&, id] {
      ran_after[id] = Clock::now() - start;
      order.push_back(id);
    });
  };
  ASSERT_TRUE(CefPostDelayedTask(TID_RENDERER, record(0), 60));
  ASSERT_TRUE(CefPostDelayedTask(TID_RENDERER, record(1), 20));
  ASSERT_TRUE(CefPostDelayedTask(TID_RENDERER, record(2), 20));
  int wait = loop->NextDelayMs();
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 20);
  ASSERT_TRUE(CefPostDelayedTask(TID_RENDERER, record(3), -5));  // counts as no delay
  EXPECT_EQ(loop->NextDelayMs(), 0);

  loop->RunUntilIdle();  // only what is due now
  EXPECT_EQ(order, std::vector<int>({3}));
  EXPECT_TRUE(loop->RunUntilEmpty(5000));
  EXPECT_EQ(order, std::vector<int>({3, 1, 2, 0}));
  EXPECT_GE(ran_after[1], std::chrono::milliseconds(20));
  EXPECT_GE(ran_after[0], std::chrono::milliseconds(60));
  EXPECT_EQ(loop->NextDelayMs(), -1);

  // A wait shorter than the next deadline gives up and leaves the task queued.
  CefPostDelayedTask(TID_RENDERER, record(0), 10000);
  EXPECT_FALSE(loop->RunUntilEmpty(10));
  EXPECT_GT(loop->NextDelayMs(), 0);
}

TEST_F(TaskTest, HugeDelayIsFarAwayNotOverdue) {
  auto loop = runtime::common::BindCurrentThread(TID_RENDERER);
  int ran = 0;
  ASSERT_TRUE(CefPostDelayedTask(TID_RENDERER, NewCefRunnableFunction([&] { ++ran; }),
                                 std::numeric_limits<int64>::max()));
  EXPECT_EQ(loop->NextDelayMs(), std::numeric_limits<int>::max());
  loop->RunUntilIdle();
  EXPECT_EQ(ran, 0);
}

TEST_F(TaskTest, DelayedTaskOnAStartedThread) {
  ASSERT_TRUE(runtime::common::StartThread(TID_FILE));
  Signal done;
  Clock::time_point start = Clock::now();
  Clock::duration after{};
  // The thread is asleep with nothing queued; the delayed post must still wake it.
  ASSERT_TRUE(CefPostDelayedTask(TID_FILE, NewCefRunnableFunction([&] {
                                   after = Clock::now() - start;
                                   done.Set();
                                 }),
                                 30));
  ASSERT_TRUE(done.Wait());
  EXPECT_GE(after, std::chrono::milliseconds(30));
}

// RunReady hands control back: a task that keeps re-posting itself runs once
// per call, and the descriptor stays readable for the next round.
TEST_F(TaskTest, RunReadyLeavesTasksPostedMeanwhile) {
  auto loop = runtime::common::BindCurrentThread(TID_RENDERER);
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    CefPostTask(TID_RENDERER, NewCefRunnableFunction(again));
  };
  CefPostTask(TID_RENDERER, NewCefRunnableFunction(again));
  pollfd pfd = {loop->wakeup_fd(), POLLIN, 0};
  for (int round = 1; round <= 3; ++round) {
    ASSERT_EQ(poll(&pfd, 1, 0), 1);
    EXPECT_EQ(loop->RunReady(), 1u);
    EXPECT_EQ(runs, round);
  }
  // Waiting for an empty queue gives up at its limit instead of spinning forever.
  EXPECT_FALSE(loop->RunUntilEmpty(20));
  EXPECT_GT(runs, 3);
  runtime::common::UnbindCurrentThread();
  // Nothing queued and nothing posted: the descriptor is quiet.
  auto fresh = runtime::common::BindCurrentThread(TID_RENDERER);
  pollfd quiet = {fresh->wakeup_fd(), POLLIN, 0};
  fresh->RunReady();
  EXPECT_EQ(poll(&quiet, 1, 0), 0);
}

// A task keeps its arguments and its object alive until it has run, and lets go
// of them on the thread it ran on.
TEST_F(TaskTest, TaskReleasesWhatItHoldsOnTheTargetThread) {
  ASSERT_TRUE(runtime::common::StartThread(TID_FILE));
  std::thread::id target, by_function, by_method;
  Signal ran;
  ASSERT_TRUE(CefPostTask(TID_FILE, NewCefRunnableFunction(&RecordThread, &target, &ran)));
  ASSERT_TRUE(ran.Wait());

  int calls = 0;
  Signal gate;
  {
    CefRefPtr<Tracker> arg = new Tracker(&by_function);
    CefRefPtr<Tracker> object = new Tracker(&by_method);
    // Hold the thread until the test has dropped its own references.
    CefPostTask(TID_FILE, NewCefRunnableFunction([&gate] { gate.Wait(); }));
    CefPostTask(TID_FILE, NewCefRunnableFunction([](CefRefPtr<Tracker> t, int* c) { t->Touch(c); },
                                                 arg, &calls));
    CefPostTask(TID_FILE, NewCefRunnableMethod(object, &Tracker::Touch, &calls));
    EXPECT_EQ(arg->GetRefCt(), 2);
    EXPECT_EQ(object->GetRefCt(), 2);
    arg = nullptr;
    object = nullptr;
    EXPECT_EQ(by_function, std::thread::id());  // still alive, held by the tasks
    gate.Set();
  }
  runtime::common::StopThread(TID_FILE);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(by_function, target);
  EXPECT_EQ(by_method, target);
}

TEST_F(TaskTest, PostingToAMissingOrStoppedThreadFails) {
  std::thread::id destroyed;
  CefRefPtr<Tracker> tracker = new Tracker(&destroyed);
  int calls = 0;
  auto task = [&] { return NewCefRunnableMethod(tracker, &Tracker::Touch, &calls); };

  EXPECT_FALSE(CefPostTask(TID_IO, task()));
  EXPECT_FALSE(CefPostTask(static_cast<CefThreadId>(17), task()));
  EXPECT_FALSE(CefPostTask(TID_IO, nullptr));

  ASSERT_TRUE(runtime::common::StartThread(TID_IO));
  // Tasks queued before the stop still run; the stop waits for them.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(CefPostTask(TID_IO, task()));
  // A delayed one that is not due is dropped, and released on the stopped thread.
  std::thread::id dropped_on;
  CefRefPtr<Tracker> late = new Tracker(&dropped_on);
  ASSERT_TRUE(
      CefPostDelayedTask(TID_IO, NewCefRunnableMethod(late, &Tracker::Touch, &calls), 60000));
  late = nullptr;
  runtime::common::StopThread(TID_IO);
  EXPECT_EQ(calls, 3);
  EXPECT_NE(dropped_on, std::thread::id());
  EXPECT_NE(dropped_on, std::this_thread::get_id());

  EXPECT_FALSE(CefPostTask(TID_IO, task()));
  EXPECT_FALSE(CefPostDelayedTask(TID_IO, task(), 5));
  EXPECT_EQ(calls, 3);
  // Refused tasks keep nothing: only the test's reference is left.
  EXPECT_EQ(tracker->GetRefCt(), 1);
  // The identifier can be started again.
  ASSERT_TRUE(runtime::common::StartThread(TID_IO));
  Signal done;
  ASSERT_TRUE(CefPostTask(TID_IO, NewCefRunnableFunction(&SetSignal, &done)));
  EXPECT_TRUE(done.Wait());
}

TEST_F(TaskTest, UnbindingDropsQueuedTasksWithoutRunningThem) {
  runtime::common::BindCurrentThread(TID_RENDERER);
  std::thread::id destroyed;
  int calls = 0;
  {
    CefRefPtr<Tracker> tracker = new Tracker(&destroyed);
    CefPostTask(TID_RENDERER, NewCefRunnableMethod(tracker, &Tracker::Touch, &calls));
  }
  runtime::common::UnbindCurrentThread();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(destroyed, std::this_thread::get_id());
  EXPECT_FALSE(CefPostTask(TID_RENDERER, NewCefRunnableFunction([] {})));
}

// A bound thread that runs its loop forever, as the shell's main thread does,
// stops on Quit from another thread.
TEST_F(TaskTest, RunUntilQuit) {
  std::atomic<bool> bound{false};
  std::atomic<int> ran{0};
  std::thread owner([&] {
    auto loop = runtime::common::BindCurrentThread(TID_UI);
    bound = true;
    loop->Run();
    runtime::common::UnbindCurrentThread();
  });
  while (!bound) std::this_thread::yield();
  for (int i = 0; i < 10; ++i) CefPostTask(TID_UI, NewCefRunnableFunction([&] { ++ran; }));
  runtime::common::GetMessageLoop(TID_UI)->Quit();
  owner.join();
  EXPECT_EQ(ran, 10);
}

}  // namespace

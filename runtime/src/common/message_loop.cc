// Task queue: a ready deque in posting order plus a map of delayed tasks by due
// time, woken through an eventfd so that both a dedicated thread and an outside
// poll loop can wait on it.
#include "common/message_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace runtime::common {

namespace {
const uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
const int64_t kMaxDelayMs = int64_t(100) * 365 * 24 * 3600 * 1000;  // a century
}  // namespace

MessageLoop::MessageLoop(CefThreadId thread_id)
    : thread_id_(thread_id), wakeup_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (wakeup_fd_ < 0) {
    // Without its descriptor the loop could never wake; nothing can go on.
    perror("MessageLoop: eventfd");
    abort();
  }
}

MessageLoop::~MessageLoop() {
  Shutdown();
  close(wakeup_fd_);
}

bool MessageLoop::PostTask(CefRefPtr<CefTask> task, int64_t delay_ms) {
  if (!task) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!accepting_) return false;
  uint64_t seq = next_seq_++;
  if (delay_ms > 0) {
    // A delay beyond any sensible wait is capped, so the deadline cannot overflow.
    delay_ms = std::min<int64_t>(delay_ms, kMaxDelayMs);
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(delay_ms);
    bool earliest = delayed_.empty() || due < delayed_.begin()->first.first;
    delayed_.emplace(std::make_pair(due, seq), std::move(task));
    // A new earliest deadline shortens the sleep of whoever waits on the loop.
    if (earliest) SignalLocked();
  } else {
    ready_.push_back(Pending{seq, std::move(task)});
    SignalLocked();
  }
  return true;
}

void MessageLoop::PromoteDueLocked(Clock::time_point now) {
  while (!delayed_.empty() && delayed_.begin()->first.first <= now) {
    auto it = delayed_.begin();
    ready_.push_back(Pending{it->first.second, std::move(it->second)});
    delayed_.erase(it);
  }
}

void MessageLoop::SignalLocked() {
  if (signalled_) return;
  signalled_ = true;
  uint64_t one = 1;
  // The counter cannot overflow: it is drained before every wait.
  ssize_t n = write(wakeup_fd_, &one, sizeof one);
  (void)n;
}

void MessageLoop::DrainLocked() {
  uint64_t value;
  ssize_t n = read(wakeup_fd_, &value, sizeof value);
  (void)n;
  signalled_ = false;
}

bool MessageLoop::PopReady(uint64_t limit, Pending* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ready_.empty() || ready_.front().seq > limit) return false;
  *out = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

void MessageLoop::RunOne(Pending* pending) {
  pending->task->Execute();
  // Dropped here, on the loop's thread, before the next task runs.
  pending->task = nullptr;
}

size_t MessageLoop::RunReady() {
  uint64_t limit;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    DrainLocked();
    PromoteDueLocked(Clock::now());
    limit = next_seq_ - 1;
  }
  // Delayed tasks promoted later carry older sequence numbers, so the limit also
  // admits tasks that become due while these run: that is still bounded.
  size_t count = 0;
  Pending pending;
  while (PopReady(limit, &pending)) {
    RunOne(&pending);
    ++count;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  PromoteDueLocked(Clock::now());
  if (!ready_.empty()) SignalLocked();
  return count;
}

int MessageLoop::NextDelayMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!ready_.empty()) return 0;
  if (delayed_.empty()) return -1;
  auto wait = delayed_.begin()->first.first - Clock::now();
  if (wait <= Clock::duration::zero()) return 0;
  // Round up: waking a little early would only spin.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait);
  if (ms < wait) ms += std::chrono::milliseconds(1);
  if (ms.count() > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(ms.count());
}

void MessageLoop::Wait(int timeout_ms) {
  pollfd pfd = {wakeup_fd_, POLLIN, 0};
  while (poll(&pfd, 1, timeout_ms) < 0 && errno == EINTR) {
  }
}

void MessageLoop::RunUntilIdle() {
  while (RunReady() > 0) {
  }
}

bool MessageLoop::RunUntilEmpty(int64_t max_wait_ms) {
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(max_wait_ms);
  for (;;) {
    // Checked per round, so that tasks which keep re-posting themselves cannot
    // hold the caller past its limit.
    while (RunReady() > 0 && Clock::now() < end) {
    }
    int delay = NextDelayMs();
    if (delay < 0) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return false;
    if (delay > left.count()) delay = static_cast<int>(left.count());
    if (delay > 0) Wait(delay);
  }
}

void MessageLoop::Run() {
  for (;;) {
    uint64_t limit = kNoLimit;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      DrainLocked();
      PromoteDueLocked(Clock::now());
      if (quit_) {
        limit = quit_limit_;
        if (ready_.empty() || ready_.front().seq > limit) {
          quit_ = false;
          return;
        }
      }
    }
    Pending pending;
    while (PopReady(limit, &pending)) {
      RunOne(&pending);
      std::lock_guard<std::mutex> lock(mutex_);
      PromoteDueLocked(Clock::now());
      if (quit_) limit = std::min(limit, quit_limit_);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (quit_ || !ready_.empty()) continue;
    }
    Wait(NextDelayMs());
  }
}

void MessageLoop::Quit() {
  std::lock_guard<std::mutex> lock(mutex_);
  quit_ = true;
  quit_limit_ = next_seq_ - 1;
  SignalLocked();
}

void MessageLoop::Shutdown() {
  std::deque<Pending> ready;
  std::vector<CefRefPtr<CefTask>> delayed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    accepting_ = false;
    ready.swap(ready_);
    for (auto& entry : delayed_) delayed.push_back(std::move(entry.second));
    delayed_.clear();
  }
  // The tasks are released here, outside the lock: their destructors may post.
}

}  // namespace runtime::common

// The task queue of one named thread, and the ways to drive it.
//
// A loop is driven by exactly one thread at a time, either by Run (a thread that
// does nothing else) or from an outside poll loop: wait for wakeup_fd() to become
// readable, with NextDelayMs() as the timeout, then call RunReady().
#ifndef ZENNO_RUNTIME_SRC_COMMON_MESSAGE_LOOP_H_
#define ZENNO_RUNTIME_SRC_COMMON_MESSAGE_LOOP_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "runtime/cef_task.h"
#include "runtime/cef_types.h"

namespace runtime::common {

class MessageLoop {
 public:
  explicit MessageLoop(CefThreadId thread_id);
  // Releases the tasks still queued, on the destroying thread.
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  CefThreadId thread_id() const { return thread_id_; }

  // Any thread; never waits for the loop. Tasks run in posting order, a delayed
  // one once `delay_ms` has passed. Returns false after Shutdown.
  bool PostTask(CefRefPtr<CefTask> task, int64_t delay_ms = 0);

  // Readable while a task may be ready or Quit was called. The Run* calls clear it;
  // an outside loop only polls it.
  int wakeup_fd() const { return wakeup_fd_; }

  // Runs the tasks that are due now, but not the tasks that they post, so an
  // outside loop regains control. Returns how many ran.
  size_t RunReady();

  // Milliseconds until the next queued task is due: 0 when one is ready, -1 when
  // nothing is queued. Suits poll's timeout.
  int NextDelayMs();

  // Runs tasks until none is ready, including tasks posted meanwhile; delayed
  // tasks that are not yet due stay queued.
  void RunUntilIdle();

  // Runs tasks, waiting for delayed ones, until nothing is queued or `max_wait_ms`
  // have passed. Returns whether the queue became empty.
  bool RunUntilEmpty(int64_t max_wait_ms);

  // Runs tasks, sleeping while none is due, until Quit is called.
  void Run();

  // Any thread. Makes Run return once the tasks posted before this call that are
  // due have run; tasks posted later stay queued.
  void Quit();

  // Stops accepting tasks and releases the queued ones on the calling thread
  // (the loop's own thread, so what the tasks hold is released there).
  void Shutdown();

 private:
  typedef std::chrono::steady_clock Clock;
  struct Pending {
    uint64_t seq;
    CefRefPtr<CefTask> task;
  };

  // Moves due delayed tasks to the ready queue. Called with mutex_ held.
  void PromoteDueLocked(Clock::time_point now);
  // Pops the next ready task if it may run, or returns false. `limit` bounds the
  // sequence numbers that may run.
  bool PopReady(uint64_t limit, Pending* out);
  void RunOne(Pending* pending);
  // Empties the descriptor and clears the signalled flag. Called with mutex_ held.
  void DrainLocked();
  // Makes the descriptor readable if it is not already. Called with mutex_ held.
  void SignalLocked();
  // Waits on the descriptor for up to `timeout_ms` (-1: no limit).
  void Wait(int timeout_ms);

  const CefThreadId thread_id_;
  int wakeup_fd_;

  std::mutex mutex_;
  std::deque<Pending> ready_;
  std::map<std::pair<Clock::time_point, uint64_t>, CefRefPtr<CefTask>> delayed_;
  uint64_t next_seq_ = 1;
  bool signalled_ = false;
  bool accepting_ = true;
  bool quit_ = false;
  uint64_t quit_limit_ = 0;
};

}  // namespace runtime::common

#endif  // ZENNO_RUNTIME_SRC_COMMON_MESSAGE_LOOP_H_

// An event on a condition variable.
#pragma once

#include <pthread.h>

#include <atomic>

#include "orvellib/mutex.h"

namespace orvellib {

// A manual-reset event stays set until reset() and releases every waiter; an
// automatic-reset event releases one waiter per set() and is cleared by it.
class Event_posix {
 public:
  Event_posix(bool manualReset, bool initialState);
  ~Event_posix();
  Event_posix(const Event_posix&) = delete;
  Event_posix& operator=(const Event_posix&) = delete;

  bool set();    // always true
  bool reset();  // always true
  // 0 when the event was set, -2 when `timeoutMs` passed first (-1: no limit).
  int wait(int timeoutMs);

 private:
  bool initialised_;
  Mutex_posix mutex_;
  pthread_cond_t condition_;
  std::atomic<bool> signalled_;
  bool manualReset_;
};

}  // namespace orvellib

/*
 * A flag that threads set, reset and wait for, built on a condition variable. After construction
 * signalled_ changes only under mutex_, so a waiter cannot miss a set between its test and its
 * sleep. set() and reset() look at the atomic first and skip the lock when there is nothing to
 * change. A failing pthread call goes to ORVELLIB_ABORT.
 */
#include "orvellib/event.h"

#include <sys/time.h>

#include <cerrno>
#include <cstdint>

#include "orvellib/code_logger.h"

namespace orvellib {

Event_posix::Event_posix(bool manualReset, bool initialState)
    : initialised_(false), signalled_(false), manualReset_(manualReset) {
  pthread_condattr_t attributes;
  int ret = pthread_condattr_init(&attributes);
  if (ret != 0) ORVELLIB_ABORT(dlog)("pthread_condattr_init failed, error %d.", ret);
  ret = pthread_cond_init(&condition_, &attributes);
  if (ret != 0) ORVELLIB_ABORT(dlog)("pthread_cond_init failed, error %d.", ret);
  ret = pthread_condattr_destroy(&attributes);
  if (ret != 0) ORVELLIB_ABORT(dlog)("pthread_condattr_destroy failed, error %d.", ret);
  initialised_ = true;
  signalled_.store(initialState, std::memory_order_relaxed);
}

Event_posix::~Event_posix() {
  if (initialised_) {
    int ret = pthread_cond_destroy(&condition_);
    if (ret != 0) ORVELLIB_ABORT(dlog)("pthread_cond_destroy failed, error %d.", ret);
  }
}

bool Event_posix::set() {
  if (signalled_.load(std::memory_order_acquire)) return true;
  Synchronized lock(mutex_);
  if (signalled_.load(std::memory_order_relaxed)) return true;
  signalled_.store(true, std::memory_order_release);
  // A manual-reset event stays set, so every waiter may go; otherwise the first waiter to run
  // clears the flag, and waking one is enough.
  if (manualReset_) {
    int ret = pthread_cond_broadcast(&condition_);
    if (ret != 0) ORVELLIB_ABORT(dlog)("pthread_cond_broadcast failed, error %d.", ret);
  } else {
    int ret = pthread_cond_signal(&condition_);
    if (ret != 0) ORVELLIB_ABORT(dlog)("pthread_cond_signal failed, error %d.", ret);
  }
  return true;
}

bool Event_posix::reset() {
  if (signalled_.load(std::memory_order_acquire)) {
    Synchronized lock(mutex_);
    signalled_.store(false, std::memory_order_release);
  }
  return true;
}

int Event_posix::wait(int timeoutMs) {
  struct timespec deadline = {0, 0};
  // -1 waits without limit. Otherwise the wait needs an absolute time: at 10.9995 s with a timeout
  // of 2, ms is 10000 + 999 + 2 = 11001, giving 11 s and 1000000 ns.
  if (timeoutMs != -1) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    int64_t ms = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000 + timeoutMs;
    deadline.tv_sec = static_cast<time_t>(ms / 1000);
    deadline.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
  }

  Synchronized lock(mutex_);
  // A wakeup can be spurious, or another waiter may have taken the flag, so it is tested again;
  // the absolute deadline keeps repeats from lengthening the wait.
  while (!signalled_.load(std::memory_order_relaxed)) {
    if (timeoutMs == -1) {
      int ret = pthread_cond_wait(&condition_, &mutex_.mutex_);
      if (ret != 0) ORVELLIB_ABORT(dlog)("pthread_cond_wait failed, error %d.", ret);
    } else {
      int ret = pthread_cond_timedwait(&condition_, &mutex_.mutex_, &deadline);
      if (ret == ETIMEDOUT) return -2;
      if (ret != 0) ORVELLIB_ABORT(dlog)("pthread_cond_timedwait failed, error %d.", ret);
    }
  }
  // Cleared while the mutex is still held, so one set() lets only one waiter through.
  if (!manualReset_) signalled_.store(false, std::memory_order_release);
  return 0;
}

}  // namespace orvellib

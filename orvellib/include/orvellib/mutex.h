// A plain (non-recursive) mutex and its scoped lock.
#pragma once

#include <pthread.h>

namespace orvellib {

// One system mutex with default attributes. A failing system call is a
// programming error and stops the process with the assertion "ret == 0".
class Mutex_posix {
 public:
  Mutex_posix();
  ~Mutex_posix();
  Mutex_posix(const Mutex_posix&) = delete;
  Mutex_posix& operator=(const Mutex_posix&) = delete;

  bool lock();    // always true
  bool unlock();  // always true

 private:
  friend class Event_posix;  // waits on a condition variable with this mutex
  pthread_mutex_t mutex_;
};

// Locks the mutex for the lifetime of the object.
class Synchronized {
 public:
  explicit Synchronized(Mutex_posix& mutex) : mutex_(mutex) { mutex_.lock(); }
  ~Synchronized() { mutex_.unlock(); }
  Synchronized(const Synchronized&) = delete;
  Synchronized& operator=(const Synchronized&) = delete;

 private:
  Mutex_posix& mutex_;
};

}  // namespace orvellib

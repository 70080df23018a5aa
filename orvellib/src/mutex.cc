/*
 * Wraps a pthread mutex with default attributes, so a thread must not lock it again while holding
 * it. Failures go to ORVELLIB_MUTEX_CHECK, not into the result.
 */
#include "orvellib/mutex.h"

#include "mutex_check.h"

namespace orvellib {

Mutex_posix::Mutex_posix() {
  int ret = pthread_mutex_init(&mutex_, nullptr);
  ORVELLIB_MUTEX_CHECK(ret == 0);
}

Mutex_posix::~Mutex_posix() {
  int ret = pthread_mutex_destroy(&mutex_);
  ORVELLIB_MUTEX_CHECK(ret == 0);
}

bool Mutex_posix::lock() {
  int ret = pthread_mutex_lock(&mutex_);
  ORVELLIB_MUTEX_CHECK(ret == 0);
  return true;
}

bool Mutex_posix::unlock() {
  int ret = pthread_mutex_unlock(&mutex_);
  ORVELLIB_MUTEX_CHECK(ret == 0);
  return true;
}

}  // namespace orvellib

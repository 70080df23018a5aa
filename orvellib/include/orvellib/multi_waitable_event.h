// An event kept in a pipe, so that it can be waited on with poll() together
// with other file descriptors.
#pragma once

#include <vector>

#include "orvellib/mutex.h"

namespace orvellib {

// The event is set exactly when its pipe holds a byte.
class MultiWaitableEvent_posix {
 public:
  // An event to wait for together with others: either a
  // MultiWaitableEvent_posix and its read descriptor (see descriptor()), or a
  // plain file descriptor and no event.
  struct descriptor_type {
    MultiWaitableEvent_posix* event;
    int fd;
  };
  static const descriptor_type null_descriptor;  // no event, descriptor -1

  MultiWaitableEvent_posix(bool manualReset, bool initialState);
  ~MultiWaitableEvent_posix();
  MultiWaitableEvent_posix(const MultiWaitableEvent_posix&) = delete;
  MultiWaitableEvent_posix& operator=(const MultiWaitableEvent_posix&) = delete;

  bool is_set();
  bool set();    // always true
  bool reset();  // always true
  // After the read end became readable: whether this waiter is released. An
  // automatic-reset event takes the byte; false when another waiter took it.
  bool should_wake();
  // 0 when set, -2 on time-out (`timeoutMs` -1: no limit).
  int wait(int timeoutMs);

  // This event as an entry for the multi-descriptor wait.
  descriptor_type descriptor() { return descriptor_type{this, readFd_}; }

  // Waits until one of `descriptors` is ready: a plain descriptor that is
  // readable, or an event whose should_wake() releases this waiter. Returns the
  // index of the last ready entry, -1 when an entry reports an error or hang-up
  // before any became ready, -2 on time-out.
  static int wait(const std::vector<descriptor_type>& descriptors, int timeoutMs);

 private:
  void drain_pipe();

  Mutex_posix mutex_;
  int readFd_;
  int writeFd_;
  bool manualReset_;
};

}  // namespace orvellib

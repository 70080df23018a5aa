/*
 * An event whose state is whether its pipe holds a byte, which lets poll() wait for several events
 * and plain descriptors together. set() writes the byte, and reset() or a successful auto-reset
 * wait drains it. The mutex joins each check to its write or drain, so the pipe never holds more
 * than one byte. A waiter polls without the mutex and then asks should_wake() whether the event is
 * really its own.
 */
#include "orvellib/multi_waitable_event.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "orvellib/code_logger.h"

namespace orvellib {

// poll() ignores a negative descriptor, so this entry never becomes ready.
const MultiWaitableEvent_posix::descriptor_type MultiWaitableEvent_posix::null_descriptor = {
    nullptr, -1};

namespace {

// poll() that resumes after signal handlers instead of failing with EINTR.
int pollInput(struct pollfd* entries, nfds_t count, int timeoutMs) {
  int ready;
  do {
    ready = poll(entries, count, timeoutMs);
  } while (ready == -1 && errno == EINTR);
  return ready;
}

void writeOneByte(int fd) {
  const char byte = 1;
  ssize_t written;
  do {
    written = ::write(fd, &byte, 1);
  } while (written == -1 && errno == EINTR);
  if (written != 1) ORVELLIB_ABORT(dlog)("write to synchronization pipe failed, error %d.", errno);
}

}  // namespace

MultiWaitableEvent_posix::MultiWaitableEvent_posix(bool manualReset, bool initialState)
    : readFd_(-1), writeFd_(-1), manualReset_(manualReset) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) ORVELLIB_ABORT(dlog)("call to pipe() failed, errno %d.", errno);
  readFd_ = fds[0];
  writeFd_ = fds[1];
  if (initialState) writeOneByte(writeFd_);
}

MultiWaitableEvent_posix::~MultiWaitableEvent_posix() {
  if (readFd_ != -1) ::close(readFd_);
  if (writeFd_ != -1) ::close(writeFd_);
}

// A zero timeout makes this a peek: it neither blocks nor takes the byte out.
bool MultiWaitableEvent_posix::is_set() {
  struct pollfd entry = {readFd_, POLLIN, 0};
  int ready = pollInput(&entry, 1, 0);
  if (ready == -1) ORVELLIB_ABORT(dlog)("poll() call failed, error %d.", errno);
  return ready > 0 && (entry.revents & POLLIN) != 0;
}

bool MultiWaitableEvent_posix::set() {
  if (is_set()) return true;
  Synchronized lock(mutex_);
  // Tested again under the mutex, since another thread may have written its byte after the first
  // look.
  if (!is_set()) writeOneByte(writeFd_);
  return true;
}

bool MultiWaitableEvent_posix::reset() {
  if (is_set()) {
    Synchronized lock(mutex_);
    if (is_set()) drain_pipe();
  }
  return true;
}

// Several waiters can see the same byte. With manual reset all of them wake and the byte stays;
// otherwise the first to get the mutex drains it, and the others get false and go back to poll().
bool MultiWaitableEvent_posix::should_wake() {
  if (manualReset_) return true;
  Synchronized lock(mutex_);
  if (!is_set()) return false;
  drain_pipe();
  return true;
}

void MultiWaitableEvent_posix::drain_pipe() {
  // Only called under the mutex with a byte in the pipe, so no read blocks.
  for (;;) {
    char byte;
    ssize_t got = ::read(readFd_, &byte, 1);
    if (got == -1 && errno == EINTR) continue;
    if (got == -1) ORVELLIB_ABORT(dlog)("read of synchronization pipe failed, error %d.", errno);
    if (got != 1) {
      ORVELLIB_ABORT(dlog)
      ("read of synchonization pipe returned unexpected value %d.", static_cast<int>(got));
    }
    // Another read on the empty pipe would block, so the loop ends as soon as nothing is left.
    if (!is_set()) return;
  }
}

// Returns 0 once the event is obtained and -2 on timeout; a waiter that loses the byte to another
// thread polls again.
int MultiWaitableEvent_posix::wait(int timeoutMs) {
  for (;;) {
    struct pollfd entry = {readFd_, POLLIN, 0};
    int ready = pollInput(&entry, 1, timeoutMs);
    if (ready == 0) return -2;
    if (ready == -1) ORVELLIB_ABORT(dlog)("poll() call failed, error %d.", errno);
    if (ready != 1) ORVELLIB_ABORT(dlog)("poll() returned an unexpected result, %d.", ready);
    if (should_wake()) return 0;
  }
}

// The result is an index into `descriptors`, or -2 on timeout.
int MultiWaitableEvent_posix::wait(const std::vector<descriptor_type>& descriptors, int timeoutMs) {
  std::vector<struct pollfd> entries(descriptors.size());
  for (size_t i = 0; i < descriptors.size(); ++i) entries[i] = {descriptors[i].fd, POLLIN, 0};

  for (;;) {
    for (struct pollfd& entry : entries) entry.revents = 0;
    int ready = pollInput(entries.data(), entries.size(), timeoutMs);
    if (ready == 0) return -2;
    if (ready == -1) ORVELLIB_ABORT(dlog)("poll() call failed, error %d.", errno);
    if (ready < 1) ORVELLIB_ABORT(dlog)("poll() returned an unexpected result, %d.", ready);

    int result = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
      short events = entries[i].revents;
      if (events == 0) continue;
      if (events & (POLLERR | POLLHUP | POLLNVAL)) return result;
      if (!(events & POLLIN)) return result;
      MultiWaitableEvent_posix* event = descriptors[i].event;
      // An entry without an event counts as soon as it is readable, and its data is left for the
      // caller to read.
      if (event == nullptr || event->should_wake()) result = static_cast<int>(i);
    }
    // Still -1 when other waiters had already drained each ready event, so the wait starts over.
    if (result != -1) return result;
  }
}

}  // namespace orvellib

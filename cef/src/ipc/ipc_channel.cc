#include "ipc/ipc_channel.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace cef_ipc {

namespace {

// One non-blocking write; the count written, 0 when the socket is full, -1
// when the channel is broken. MSG_NOSIGNAL: a dead peer is an error result,
// not a SIGPIPE.
ssize_t WriteSome(int fd, const char* data, size_t size) {
  for (;;) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

}  // namespace

Channel::Channel(int fd, Direction incoming) : fd_(fd), incoming_(incoming) {
  if (incoming_ == Direction::kToBrowser) wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Channel::~Channel() {
  if (fd_ >= 0) close(fd_);
  if (wake_fd_ >= 0) close(wake_fd_);
}

bool Channel::Send(const Frame& frame) {
  std::string bytes;
  if (!MatchesSchema(frame) || !EncodeFrame(frame, &bytes)) return false;
  return incoming_ == Direction::kToBrowser ? SendQueued(std::move(bytes)) : SendWaiting(bytes);
}

bool Channel::SendWaiting(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(write_mutex_);
  if (broken_) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = WriteSome(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      broken_ = true;
      return false;
    }
    if (n == 0) {
      pollfd p = {fd_, POLLOUT, 0};
      poll(&p, 1, -1);
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool Channel::SendQueued(std::string bytes) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(write_mutex_);
    if (broken_) return false;
    size_t done = 0;
    if (queue_.empty()) {
      // In order behind nothing: as much as the socket takes goes now.
      ssize_t n = WriteSome(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        broken_ = true;
        return false;
      }
      done = static_cast<size_t>(n);
    }
    if (done == bytes.size()) return true;
    if (queued_bytes_ + (bytes.size() - done) > kMaxQueuedBytes) {
      broken_ = true;
      shutdown(fd_, SHUT_RDWR);
      return false;
    }
    wake = queue_.empty();
    queued_bytes_ += bytes.size() - done;
    if (done) bytes.erase(0, done);
    queue_.push_back(std::move(bytes));
  }
  if (wake && wake_fd_ >= 0) {
    uint64_t one = 1;
    (void)!write(wake_fd_, &one, sizeof one);
  }
  return true;
}

bool Channel::HasPendingWrites() {
  std::lock_guard<std::mutex> lock(write_mutex_);
  return !queue_.empty();
}

bool Channel::Flush() {
  std::lock_guard<std::mutex> lock(write_mutex_);
  return FlushLocked();
}

bool Channel::FlushLocked() {
  if (broken_) return false;
  while (!queue_.empty()) {
    const std::string& piece = queue_.front();
    ssize_t n = WriteSome(fd_, piece.data() + queue_offset_, piece.size() - queue_offset_);
    if (n < 0) {
      broken_ = true;
      return false;
    }
    if (n == 0) return true;
    queue_offset_ += static_cast<size_t>(n);
    queued_bytes_ -= static_cast<size_t>(n);
    if (queue_offset_ == piece.size()) {
      queue_.pop_front();
      queue_offset_ = 0;
    }
  }
  return true;
}

void Channel::ClearWake() {
  uint64_t count;
  if (wake_fd_ >= 0) (void)!read(wake_fd_, &count, sizeof count);
}

Channel::ReadResult Channel::Read(std::vector<Frame>* frames) {
  char buf[64 * 1024];
  ssize_t n;
  do {
    n = recv(fd_, buf, sizeof buf, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kOk;
  if (n <= 0) {
    Shutdown();
    return kClosed;
  }
  decoder_.Feed(buf, static_cast<size_t>(n));
  Frame frame;
  FrameDecoder::Result r;
  while ((r = decoder_.Next(&frame)) == FrameDecoder::kFrame) {
    if (!IsAllowed(frame.type, incoming_)) {
      r = FrameDecoder::kError;
      break;
    }
    frames->push_back(std::move(frame));
  }
  if (r == FrameDecoder::kError) {
    Shutdown();
    return kMalformed;
  }
  return kOk;
}

void Channel::Shutdown() {
  // No lock: a writer waiting on a full socket must not hold this up; the
  // shutdown below makes its send fail.
  broken_ = true;
  shutdown(fd_, SHUT_RDWR);
}

}  // namespace cef_ipc

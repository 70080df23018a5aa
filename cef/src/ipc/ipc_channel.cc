#include "ipc/ipc_channel.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cef_ipc {

Channel::Channel(int fd, Direction incoming) : fd_(fd), incoming_(incoming) {}

Channel::~Channel() {
  if (fd_ >= 0) close(fd_);
}

bool Channel::Send(const Frame& frame) {
  std::string bytes;
  if (!MatchesSchema(frame) || !EncodeFrame(frame, &bytes)) return false;
  std::lock_guard<std::mutex> lock(write_mutex_);
  if (broken_) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL: a dead peer is an error result, not a SIGPIPE.
    ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking socket (the render loop's) waits for room here; the
      // browser side always drains, so this cannot wait forever on a live peer.
      pollfd p = {fd_, POLLOUT, 0};
      poll(&p, 1, -1);
    } else {
      broken_ = true;
      return false;
    }
  }
  return true;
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
  // No lock: a writer blocked on a full socket must not hold this up; the
  // shutdown below makes its send fail.
  broken_ = true;
  shutdown(fd_, SHUT_RDWR);
}

}  // namespace cef_ipc

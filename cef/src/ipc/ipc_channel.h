// One end of the socket between the browser process and a render process.
#ifndef ZENNO_CEF_SRC_IPC_IPC_CHANNEL_H_
#define ZENNO_CEF_SRC_IPC_IPC_CHANNEL_H_

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "ipc/ipc_decoder.h"
#include "ipc/ipc_frame.h"

namespace cef_ipc {

// Bytes the browser end keeps for a render process that does not read: past
// this the render process is taken as hung and the channel is shut down.
constexpr size_t kMaxQueuedBytes = 128 * 1024 * 1024;

class Channel {
 public:
  enum ReadResult { kOk, kClosed, kMalformed };

  // Takes ownership of the connected socket `fd`. `incoming` is the direction of
  // the frames this end receives; frames of other types count as malformed.
  Channel(int fd, Direction incoming);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Sends the whole frame; safe from any thread. False once the channel is
  // broken or closed, or for a frame that does not match its schema or is too
  // large.
  //
  // The browser end never waits: what the socket does not take at once is
  // queued and written by Flush when the socket is writable (the owner polls
  // for POLLOUT while HasPendingWrites, and wakes on wake_fd). A queue past
  // kMaxQueuedBytes shuts the channel down. The render end waits for room
  // instead, since the browser side always reads.
  bool Send(const Frame& frame);

  // Browser end: whether queued bytes wait for the socket, and writing what
  // the socket takes now (false once the channel is broken).
  bool HasPendingWrites();
  bool Flush();
  // Readable after a Send queued bytes, so that a poller that is not polling
  // for POLLOUT looks again; ClearWake drains it.
  int wake_fd() const { return wake_fd_; }
  void ClearWake();

  // One read of what the socket holds (blocking unless the descriptor is
  // non-blocking), appending every whole frame to `frames`. kClosed when the
  // peer closed or the read failed; kMalformed when a frame broke the protocol.
  // After either the channel is dead: the socket is shut down so the peer sees
  // the end too.
  ReadResult Read(std::vector<Frame>* frames);

  // Shuts the socket down both ways (wakes a reader blocked in Read).
  void Shutdown();

  int fd() const { return fd_; }

 private:
  bool SendWaiting(const std::string& bytes);
  bool SendQueued(std::string bytes);
  // With write_mutex_ held: writes queued bytes until the socket is full.
  bool FlushLocked();

  int fd_;
  int wake_fd_ = -1;
  Direction incoming_;
  FrameDecoder decoder_;
  std::mutex write_mutex_;
  std::deque<std::string> queue_;  // browser end: bytes not yet written
  size_t queue_offset_ = 0;        // of the first piece, already written
  size_t queued_bytes_ = 0;
  std::atomic<bool> broken_{false};
};

}  // namespace cef_ipc

#endif  // ZENNO_CEF_SRC_IPC_IPC_CHANNEL_H_

// One end of the socket between the browser process and a render process.
#ifndef ZENNO_CEF_SRC_IPC_IPC_CHANNEL_H_
#define ZENNO_CEF_SRC_IPC_IPC_CHANNEL_H_

#include <atomic>
#include <mutex>
#include <vector>

#include "ipc/ipc_decoder.h"
#include "ipc/ipc_frame.h"

namespace cef_ipc {

class Channel {
 public:
  enum ReadResult { kOk, kClosed, kMalformed };

  // Takes ownership of the connected socket `fd`. `incoming` is the direction of
  // the frames this end receives; frames of other types count as malformed.
  Channel(int fd, Direction incoming);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Writes the whole frame; safe from any thread. False once the channel is
  // broken or closed, or for a frame that does not match its schema.
  bool Send(const Frame& frame);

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
  int fd_;
  Direction incoming_;
  FrameDecoder decoder_;
  std::mutex write_mutex_;
  std::atomic<bool> broken_{false};
};

}  // namespace cef_ipc

#endif  // ZENNO_CEF_SRC_IPC_IPC_CHANNEL_H_

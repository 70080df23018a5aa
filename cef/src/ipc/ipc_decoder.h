// Incremental decoder of the frames of ipc_frame.h. Input is untrusted: any
// malformed frame puts the decoder into a failed state for good, and the
// channel that owns it is closed.
#ifndef ZENNO_CEF_SRC_IPC_IPC_DECODER_H_
#define ZENNO_CEF_SRC_IPC_IPC_DECODER_H_

#include <cstddef>
#include <string>

#include "ipc/ipc_frame.h"

namespace cef_ipc {

// Decodes one payload (without its length prefix). False when it is malformed:
// an unknown frame or value type, a truncated value, a bool other than 0 or 1,
// an int outside its range, invalid UTF-8 in a string, bytes after the last
// value, or values that do not match the frame type's schema.
bool DecodePayload(const char* data, size_t size, Frame* frame);

class FrameDecoder {
 public:
  enum Result { kFrame, kNeedMore, kError };

  // Appends received bytes.
  void Feed(const char* data, size_t size);
  // Takes the next whole frame. kError stays once reached (a length of zero or
  // above kMaxPayload, or a malformed payload).
  Result Next(Frame* frame);
  bool failed() const { return failed_; }

 private:
  std::string buffer_;
  size_t offset_ = 0;
  bool failed_ = false;
};

}  // namespace cef_ipc

#endif  // ZENNO_CEF_SRC_IPC_IPC_DECODER_H_

// Feeds arbitrary bytes to the decoder of the browser/render socket, in pieces,
// and checks that every frame it accepts encodes back to the same bytes and
// decodes to the same frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ipc/ipc_decoder.h"
#include "ipc/ipc_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cef_ipc;
  if (size == 0) return 0;
  // The first byte chooses how the rest is cut into reads.
  size_t step = 1 + data[0] % 17;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  size_t left = size - 1;

  FrameDecoder decoder;
  std::string accepted;
  size_t pos = 0;
  Frame frame;
  for (;;) {
    FrameDecoder::Result r;
    while ((r = decoder.Next(&frame)) == FrameDecoder::kFrame) {
      if (!MatchesSchema(frame)) abort();
      std::string again;
      if (!EncodeFrame(frame, &again)) abort();
      Frame back;
      if (!DecodePayload(again.data() + kHeaderSize, again.size() - kHeaderSize, &back) ||
          !(back == frame))
        abort();
      accepted += again;
    }
    if (r == FrameDecoder::kError || pos >= left) break;
    size_t n = step < left - pos ? step : left - pos;
    decoder.Feed(bytes + pos, n);
    pos += n;
  }
  // Accepted frames are a prefix of the input, byte for byte.
  if (accepted.compare(0, accepted.size(), bytes, accepted.size()) != 0) abort();
  return 0;
}

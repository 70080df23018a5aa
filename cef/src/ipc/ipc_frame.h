// The frames that travel between the browser process and a render process.
//
// On the wire a frame is a 32-bit little-endian payload length followed by the
// payload: one byte of frame type, a 16-bit little-endian count of values, and
// the values. Each value is a one-byte tag and its body:
//   null (0): nothing          bool (1): one byte, 0 or 1
//   int (2): 4 bytes LE         int64 (3): 8 bytes LE
//   double (4): 8 bytes, IEEE 754 LE
//   string (5): 32-bit LE length and that many bytes of valid UTF-8
//   binary (6): 32-bit LE length and that many bytes
// Every frame type has a fixed list of value types (FrameSchema); a process
// message carries its arguments after its fixed values.
#ifndef ZENNO_CEF_SRC_IPC_IPC_FRAME_H_
#define ZENNO_CEF_SRC_IPC_IPC_FRAME_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/utf8.h"

namespace cef_ipc {

// The largest payload either side accepts. Documents travel in pieces of at most
// kMaxChunk bytes, so only process messages come near it.
constexpr size_t kMaxPayload = 16 * 1024 * 1024;
constexpr size_t kMaxChunk = 64 * 1024;
constexpr size_t kHeaderSize = 4;

enum class ValueType : uint8_t {
  kNull = 0,
  kBool = 1,
  kInt = 2,
  kInt64 = 3,
  kDouble = 4,
  kString = 5,
  kBinary = 6,
};

struct Value {
  ValueType type = ValueType::kNull;
  bool b = false;
  int64_t i = 0;  // kInt (in the 32-bit range) and kInt64
  double d = 0;
  std::string s;  // kString (UTF-8) and kBinary

  static Value Null() { return Value(); }
  static Value Bool(bool v);
  static Value Int(int32_t v);
  static Value Int64(int64_t v);
  static Value Double(double v);
  static Value String(std::string v);
  static Value Binary(std::string v);

  bool operator==(const Value& o) const;
  bool operator!=(const Value& o) const { return !(*this == o); }
};

enum class FrameType : uint8_t {
  // Browser to render.
  kCreateBrowser = 1,   // browser id
  kDestroyBrowser = 2,  // browser id
  kLoadURL = 3,         // browser id, URL
  kFetchResponse = 5,   // request id, status, MIME type, redirect URL
  kFetchData = 6,       // request id, bytes
  kFetchComplete = 7,   // request id, error code (0: the whole body arrived)
  // Both ways.
  kProcessMessage = 4,  // browser id, name, arguments (null, bool, int, double, string)
  // Render to browser.
  kReady = 20,          // (none): the render process has started
  kFetch = 22,          // request id, browser id, frame id, URL, is a document, initiator
                        // (the URL of the document that asks; empty for a top-level load)
  kFetchCancel = 23,    // request id
  kConsole = 24,        // browser id, level, message, source, line
  kLoadEnd = 25,        // browser id, frame id, is main frame, URL
  kLoadError = 26,      // browser id, frame id, is main frame, URL, error code
  kBrowserDestroyed = 27,  // browser id
};

// Console levels of kConsole.
enum ConsoleLevel : int32_t { kConsoleLog = 0, kConsoleError = 1 };

struct Frame {
  FrameType type = FrameType::kReady;
  std::vector<Value> values;

  bool operator==(const Frame& o) const { return type == o.type && values == o.values; }
};

enum class Direction { kToRender, kToBrowser };

// Whether a frame of this type may travel in that direction.
bool IsAllowed(FrameType type, Direction direction);

// Whether `frame` has the value types its frame type requires.
bool MatchesSchema(const Frame& frame);

// Appends the frame in wire form to `out`. The frame must match its schema;
// false (nothing appended) when it is too large.
bool EncodeFrame(const Frame& frame, std::string* out);

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
using cefimpl::IsValidUTF8;

}  // namespace cef_ipc

#endif  // ZENNO_CEF_SRC_IPC_IPC_FRAME_H_

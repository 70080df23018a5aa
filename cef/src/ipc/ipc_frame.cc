#include "ipc/ipc_frame.h"

#include <cstring>
#include <limits>

namespace cef_ipc {

namespace {

// The fixed values of each frame type; a process message may carry more.
struct Schema {
  FrameType type;
  const char* fields;  // one letter a value: i int, l int64, s string, y binary, b bool
  bool variadic;
  bool to_render;
  bool to_browser;
};

const Schema kSchemas[] = {
    {FrameType::kCreateBrowser, "i", false, true, false},
    {FrameType::kDestroyBrowser, "i", false, true, false},
    {FrameType::kLoadURL, "is", false, true, false},
    {FrameType::kFetchResponse, "iiss", false, true, false},
    {FrameType::kFetchData, "iy", false, true, false},
    {FrameType::kFetchComplete, "ii", false, true, false},
    {FrameType::kProcessMessage, "is", true, true, true},
    {FrameType::kReady, "", false, false, true},
    {FrameType::kFetch, "iilsbs", false, false, true},
    {FrameType::kFetchCancel, "i", false, false, true},
    {FrameType::kConsole, "iissi", false, false, true},
    {FrameType::kLoadEnd, "ilbs", false, false, true},
    {FrameType::kLoadError, "ilbsi", false, false, true},
    {FrameType::kBrowserDestroyed, "i", false, false, true},
};

const Schema* FindSchema(FrameType type) {
  for (const Schema& s : kSchemas)
    if (s.type == type) return &s;
  return nullptr;
}

ValueType TypeOfLetter(char c) {
  switch (c) {
    case 'i': return ValueType::kInt;
    case 'l': return ValueType::kInt64;
    case 's': return ValueType::kString;
    case 'y': return ValueType::kBinary;
    default: return ValueType::kBool;
  }
}

// Arguments of a process message are the five types of a CefListValue.
bool IsArgumentType(ValueType t) {
  return t == ValueType::kNull || t == ValueType::kBool || t == ValueType::kInt ||
         t == ValueType::kDouble || t == ValueType::kString;
}

void PutLE(std::string* out, uint64_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) out->push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

}  // namespace

Value Value::Bool(bool v) {
  Value r;
  r.type = ValueType::kBool;
  r.b = v;
  return r;
}
Value Value::Int(int32_t v) {
  Value r;
  r.type = ValueType::kInt;
  r.i = v;
  return r;
}
Value Value::Int64(int64_t v) {
  Value r;
  r.type = ValueType::kInt64;
  r.i = v;
  return r;
}
Value Value::Double(double v) {
  Value r;
  r.type = ValueType::kDouble;
  r.d = v;
  return r;
}
Value Value::String(std::string v) {
  Value r;
  r.type = ValueType::kString;
  r.s = std::move(v);
  return r;
}
Value Value::Binary(std::string v) {
  Value r;
  r.type = ValueType::kBinary;
  r.s = std::move(v);
  return r;
}

bool Value::operator==(const Value& o) const {
  if (type != o.type) return false;
  switch (type) {
    case ValueType::kNull: return true;
    case ValueType::kBool: return b == o.b;
    case ValueType::kInt:
    case ValueType::kInt64: return i == o.i;
    // Bitwise, so that NaN equals itself after a round trip.
    case ValueType::kDouble: return std::memcmp(&d, &o.d, sizeof d) == 0;
    case ValueType::kString:
    case ValueType::kBinary: return s == o.s;
  }
  return false;
}

bool IsAllowed(FrameType type, Direction direction) {
  const Schema* s = FindSchema(type);
  if (!s) return false;
  return direction == Direction::kToRender ? s->to_render : s->to_browser;
}

bool MatchesSchema(const Frame& frame) {
  const Schema* s = FindSchema(frame.type);
  if (!s) return false;
  size_t fixed = std::strlen(s->fields);
  if (frame.values.size() < fixed) return false;
  if (!s->variadic && frame.values.size() != fixed) return false;
  for (size_t k = 0; k < fixed; ++k)
    if (frame.values[k].type != TypeOfLetter(s->fields[k])) return false;
  for (size_t k = fixed; k < frame.values.size(); ++k)
    if (!IsArgumentType(frame.values[k].type)) return false;
  for (const Value& v : frame.values) {
    if (v.type == ValueType::kInt &&
        (v.i < std::numeric_limits<int32_t>::min() || v.i > std::numeric_limits<int32_t>::max()))
      return false;
    if (v.type == ValueType::kString && !IsValidUTF8(v.s.data(), v.s.size())) return false;
  }
  return true;
}

bool EncodeFrame(const Frame& frame, std::string* out) {
  if (frame.values.size() > 0xFFFF) return false;
  std::string payload;
  payload.push_back(static_cast<char>(frame.type));
  PutLE(&payload, frame.values.size(), 2);
  for (const Value& v : frame.values) {
    payload.push_back(static_cast<char>(v.type));
    switch (v.type) {
      case ValueType::kNull: break;
      case ValueType::kBool: payload.push_back(v.b ? 1 : 0); break;
      case ValueType::kInt: PutLE(&payload, static_cast<uint32_t>(v.i), 4); break;
      case ValueType::kInt64: PutLE(&payload, static_cast<uint64_t>(v.i), 8); break;
      case ValueType::kDouble: {
        uint64_t bits;
        std::memcpy(&bits, &v.d, sizeof bits);
        PutLE(&payload, bits, 8);
        break;
      }
      case ValueType::kString:
      case ValueType::kBinary:
        if (v.s.size() > kMaxPayload) return false;
        PutLE(&payload, v.s.size(), 4);
        payload += v.s;
        break;
    }
    if (payload.size() > kMaxPayload) return false;
  }
  PutLE(out, payload.size(), 4);
  *out += payload;
  return true;
}

}  // namespace cef_ipc

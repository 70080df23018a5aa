#include "ipc/ipc_decoder.h"

#include <cstring>

namespace cef_ipc {

namespace {

// Reads from an untrusted payload; every read checks the remaining length.
class Reader {
 public:
  Reader(const char* data, size_t size)
      : p_(reinterpret_cast<const unsigned char*>(data)), left_(size) {}

  bool U8(uint8_t* v) {
    if (left_ < 1) return false;
    *v = *p_++;
    --left_;
    return true;
  }
  bool LE(int bytes, uint64_t* v) {
    if (left_ < static_cast<size_t>(bytes)) return false;
    uint64_t r = 0;
    for (int k = 0; k < bytes; ++k) r |= static_cast<uint64_t>(p_[k]) << (8 * k);
    p_ += bytes;
    left_ -= bytes;
    *v = r;
    return true;
  }
  bool Bytes(size_t n, std::string* out) {
    if (left_ < n) return false;
    out->assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    left_ -= n;
    return true;
  }
  size_t left() const { return left_; }

 private:
  const unsigned char* p_;
  size_t left_;
};

bool ReadValue(Reader* r, Value* v) {
  uint8_t tag;
  if (!r->U8(&tag)) return false;
  uint64_t raw;
  switch (static_cast<ValueType>(tag)) {
    case ValueType::kNull:
      *v = Value::Null();
      return true;
    case ValueType::kBool: {
      uint8_t b;
      if (!r->U8(&b) || b > 1) return false;
      *v = Value::Bool(b == 1);
      return true;
    }
    case ValueType::kInt:
      if (!r->LE(4, &raw)) return false;
      *v = Value::Int(static_cast<int32_t>(static_cast<uint32_t>(raw)));
      return true;
    case ValueType::kInt64:
      if (!r->LE(8, &raw)) return false;
      *v = Value::Int64(static_cast<int64_t>(raw));
      return true;
    case ValueType::kDouble: {
      if (!r->LE(8, &raw)) return false;
      double d;
      std::memcpy(&d, &raw, sizeof d);
      *v = Value::Double(d);
      return true;
    }
    case ValueType::kString:
    case ValueType::kBinary: {
      if (!r->LE(4, &raw) || raw > r->left()) return false;
      std::string s;
      if (!r->Bytes(static_cast<size_t>(raw), &s)) return false;
      if (tag == static_cast<uint8_t>(ValueType::kString)) {
        if (!IsValidUTF8(s.data(), s.size())) return false;
        *v = Value::String(std::move(s));
      } else {
        *v = Value::Binary(std::move(s));
      }
      return true;
    }
  }
  return false;
}

}  // namespace

bool DecodePayload(const char* data, size_t size, Frame* frame) {
  Reader r(data, size);
  uint8_t type;
  uint64_t count;
  if (!r.U8(&type) || !r.LE(2, &count)) return false;
  // Each value takes at least its tag byte, so a count beyond the rest is a lie
  // and must not size an allocation.
  if (count > r.left()) return false;
  Frame f;
  f.type = static_cast<FrameType>(type);
  f.values.resize(static_cast<size_t>(count));
  for (Value& v : f.values)
    if (!ReadValue(&r, &v)) return false;
  if (r.left() != 0 || !MatchesSchema(f)) return false;
  *frame = std::move(f);
  return true;
}

void FrameDecoder::Feed(const char* data, size_t size) {
  if (failed_) return;
  // Drop what has been consumed before the buffer grows again.
  if (offset_ > 0 && offset_ == buffer_.size()) {
    buffer_.clear();
    offset_ = 0;
  } else if (offset_ > 64 * 1024) {
    buffer_.erase(0, offset_);
    offset_ = 0;
  }
  buffer_.append(data, size);
}

FrameDecoder::Result FrameDecoder::Next(Frame* frame) {
  if (failed_) return kError;
  size_t avail = buffer_.size() - offset_;
  if (avail < kHeaderSize) return kNeedMore;
  const unsigned char* h = reinterpret_cast<const unsigned char*>(buffer_.data() + offset_);
  uint32_t length = h[0] | (h[1] << 8) | (h[2] << 16) | (static_cast<uint32_t>(h[3]) << 24);
  if (length == 0 || length > kMaxPayload) {
    failed_ = true;
    return kError;
  }
  if (avail - kHeaderSize < length) return kNeedMore;
  if (!DecodePayload(buffer_.data() + offset_ + kHeaderSize, length, frame)) {
    failed_ = true;
    return kError;
  }
  offset_ += kHeaderSize + length;
  return kFrame;
}

}  // namespace cef_ipc

// CefStreamReader on a file (stdio) and on a copy of memory.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/cef_stream.h"

namespace {

class FileStreamReader : public CefStreamReader {
 public:
  // Takes ownership of `fp`, which must be open: the destructor closes it.
  explicit FileStreamReader(FILE* fp) : fp_(fp) {}
  ~FileStreamReader() override { fclose(fp_); }

  size_t Read(void* ptr, size_t size, size_t n) override { return fread(ptr, size, n, fp_); }
  int Seek(int64 offset, int whence) override {
    return fseeko(fp_, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
  }
  int64 Tell() override { return ftello(fp_); }
  int Eof() override { return feof(fp_); }

 private:
  FILE* fp_;
  IMPLEMENT_REFCOUNTING(FileStreamReader);
};

// Keeps its own copy of the bytes, so the caller's buffer may go once the reader exists. pos_
// stays within 0..data_.size(), which keeps the subtraction in Read from wrapping.
class DataStreamReader : public CefStreamReader {
 public:
  DataStreamReader(const void* data, size_t size) : data_(static_cast<const char*>(data), size) {}

  size_t Read(void* ptr, size_t size, size_t n) override {
    if (size == 0) return 0;
    // Only whole items are copied. With 10 bytes left, size 4 and n 3, two items (8 bytes) are
    // read, eof_ is set and the last 2 bytes stay unread. A read that ends exactly at the end
    // leaves eof_ false, as stdio does.
    size_t items = std::min(n, (data_.size() - pos_) / size);
    if (items < n) eof_ = true;
    std::memcpy(ptr, data_.data() + pos_, items * size);
    pos_ += items * size;
    return items;
  }
  int Seek(int64 offset, int whence) override {
    int64 base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<int64>(pos_)
                 : whence == SEEK_END ? static_cast<int64>(data_.size())
                                      : -1;
    if (base < 0) return -1;
    int64 target = base + offset;
    // The end itself is a valid target; a refused seek leaves both the position and eof_ as they
    // were.
    if (target < 0 || target > static_cast<int64>(data_.size())) return -1;
    pos_ = static_cast<size_t>(target);
    eof_ = false;
    return 0;
  }
  int64 Tell() override { return static_cast<int64>(pos_); }
  int Eof() override { return eof_ ? 1 : 0; }

 private:
  std::string data_;
  size_t pos_ = 0;
  bool eof_ = false;
  IMPLEMENT_REFCOUNTING(DataStreamReader);
};

}  // namespace

CefRefPtr<CefStreamReader> CefStreamReader::CreateForFile(const CefString& fileName) {
  FILE* fp = fopen(fileName.ToString().c_str(), "rb");
  if (!fp) return nullptr;
  return new FileStreamReader(fp);
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForData(void* data, size_t size) {
  // Null data is accepted only with size zero, which makes an empty stream.
  if (!data && size) return nullptr;
  return new DataStreamReader(data, size);
}

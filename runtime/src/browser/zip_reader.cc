// CefZipReader on minizip's unzip, reading the archive through a
// CefStreamReader. Entry data is checked against its CRC as it is read, so a
// damaged entry gives a read error rather than wrong bytes.
#include <cstring>
#include <ctime>
#include <vector>

#include "runtime/cef_zip_reader.h"
#include "unzip.h"

namespace {

// CRC-32 (IEEE 802.3, as zip uses), so the reader needs nothing of zlib beyond
// what minizip itself links.
uint32_t UpdateCrc32(uint32_t crc, const unsigned char* p, size_t n) {
  // The table is built on the first call and shared by later ones; initialization of a function
  // static is thread-safe.
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Inverting on entry and on exit lets calls be chained: start with 0 and pass each result to the
  // next call, and the outcome equals one pass over the joined data.
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// minizip's file functions over a CefStreamReader; the "file name" handed to
// unzOpen2_64 is the stream itself.
voidpf ZCALLBACK StreamOpen(voidpf, const void* filename, int) {
  // What is returned here comes back as `stream` in the callbacks below, which is why they can
  // cast it to CefStreamReader.
  return const_cast<void*>(filename);
}
uLong ZCALLBACK StreamRead(voidpf, voidpf stream, void* buf, uLong size) {
  // An item size of 1 makes the returned item count a byte count, as minizip expects.
  return static_cast<uLong>(static_cast<CefStreamReader*>(stream)->Read(buf, 1, size));
}
uLong ZCALLBACK StreamWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK StreamTell(voidpf, voidpf stream) {
  int64 pos = static_cast<CefStreamReader*>(stream)->Tell();
  return pos < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(pos);
}
long ZCALLBACK StreamSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
               : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                  : SEEK_SET;
  return static_cast<CefStreamReader*>(stream)->Seek(static_cast<int64>(offset), whence) == 0 ? 0
                                                                                              : -1;
}
// Leaves the stream alone, since its lifetime hangs on the references held to it and not on
// minizip.
int ZCALLBACK StreamClose(voidpf, voidpf) { return 0; }
int ZCALLBACK StreamError(voidpf, voidpf) { return 0; }

// A cursor over the archive's entries. have_entry_ says that info_ and name_ describe the current
// entry; open_ says that its data is being read, and is set only while have_entry_ is. The order
// of use is a move, then OpenFile, ReadFile until it gives 0 or an error, and CloseFile.
class ZipReaderImpl : public CefZipReader {
 public:
  ZipReaderImpl(CefRefPtr<CefStreamReader> stream, unzFile zip) : stream_(stream), zip_(zip) {}
  ~ZipReaderImpl() override { Close(); }

  bool MoveToFirstFile() override { return Moved(zip_ && unzGoToFirstFile(zip_) == UNZ_OK); }
  bool MoveToNextFile() override {
    // Needs a current entry: after a failed move, only MoveToFirstFile or MoveToFile can set a
    // position again.
    return Moved(zip_ && have_entry_ && unzGoToNextFile(zip_) == UNZ_OK);
  }
  bool MoveToFile(const CefString& fileName, bool caseSensitive) override {
    std::string name = fileName.ToString();
    // minizip takes 1 for a case-sensitive comparison and 2 for a case-insensitive one.
    return Moved(zip_ && unzLocateFile(zip_, name.c_str(), caseSensitive ? 1 : 2) == UNZ_OK);
  }

  bool Close() override {
    if (!zip_) return false;
    // The order matters: the entry is closed before its archive, and stream_ is released last
    // because minizip holds only a raw pointer to the stream. A second call finds zip_ null and
    // returns false.
    CloseFile();
    unzClose(zip_);
    zip_ = nullptr;
    have_entry_ = false;
    stream_ = nullptr;
    return true;
  }

  CefString GetFileName() override { return have_entry_ ? CefString(name_) : CefString(); }
  int64 GetFileSize() override {
    return have_entry_ ? static_cast<int64>(info_.uncompressed_size) : -1;
  }
  time_t GetFileLastModified() override {
    if (!have_entry_) return 0;
    // Zip times are local wall-clock times.
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_sec = static_cast<int>(info_.tmu_date.tm_sec);
    t.tm_min = static_cast<int>(info_.tmu_date.tm_min);
    t.tm_hour = static_cast<int>(info_.tmu_date.tm_hour);
    t.tm_mday = static_cast<int>(info_.tmu_date.tm_mday);
    t.tm_mon = static_cast<int>(info_.tmu_date.tm_mon);
    // minizip gives the full year but struct tm counts from 1900, so 2024 becomes 124. The month
    // is zero-based in both and needs no change.
    t.tm_year = static_cast<int>(info_.tmu_date.tm_year) - 1900;
    // A negative value makes mktime work out itself whether daylight saving time applied.
    t.tm_isdst = -1;
    return mktime(&t);
  }

  bool OpenFile(const CefString& password) override {
    if (!zip_ || !have_entry_ || open_) return false;
    std::string pw = password.ToString();
    // An empty password is passed as null, which opens the entry as an unencrypted one.
    if (unzOpenCurrentFilePassword(zip_, pw.empty() ? nullptr : pw.c_str()) != UNZ_OK) return false;
    open_ = true;
    read_ = 0;
    crc_ = 0;
    return true;
  }
  bool CloseFile() override {
    if (!open_) return false;
    // Cleared before the call, so the entry counts as closed even when minizip reports an error.
    open_ = false;
    return unzCloseCurrentFile(zip_) == UNZ_OK;
  }
  int ReadFile(void* buffer, size_t bufferSize) override {
    if (!open_) return -1;
    // The result is an int, so one call asks for at most 0x7FFFFFFF bytes; larger buffers are
    // filled by repeated calls.
    unsigned chunk = bufferSize > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<unsigned>(bufferSize);
    int n = unzReadCurrentFile(zip_, buffer, chunk);
    if (n < 0) return n;
    crc_ = UpdateCrc32(crc_, static_cast<const unsigned char*>(buffer), static_cast<size_t>(n));
    read_ += static_cast<uint64_t>(n);
    if (read_ > info_.uncompressed_size) return -1;
    // The sum can be judged only once the last byte is in. For a 10000-byte entry read in
    // 4096-byte chunks, the third call (1808 bytes) makes the comparison, so callers must not
    // accept the earlier chunks as verified until reading has finished.
    if (read_ == info_.uncompressed_size && crc_ != info_.crc) return UNZ_CRCERROR;
    // Data that ends before the declared size is damaged too.
    if (n == 0 && chunk > 0 && read_ < info_.uncompressed_size) return -1;
    return n;
  }
  int64 Tell() override { return open_ ? static_cast<int64>(unztell64(zip_)) : -1; }
  bool Eof() override { return !open_ || unzeof(zip_) == 1; }

 private:
  // Ends every move, with `ok` telling whether minizip changed position. Any open entry is closed
  // and have_entry_ cleared first, so a failed move leaves no current entry rather than the
  // previous one.
  bool Moved(bool ok) {
    CloseFile();
    have_entry_ = false;
    if (!ok) return false;
    char name[4096];
    if (unzGetCurrentFileInfo64(zip_, &info_, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    name_.assign(name);
    have_entry_ = true;
    return true;
  }

  CefRefPtr<CefStreamReader> stream_;
  unzFile zip_;
  bool have_entry_ = false;
  bool open_ = false;
  // Holds meaningful values only while have_entry_ is true.
  unz_file_info64 info_;
  std::string name_;
  uint64_t read_ = 0;
  uint32_t crc_ = 0;
  IMPLEMENT_REFCOUNTING(ZipReaderImpl);
};

}  // namespace

CefRefPtr<CefZipReader> CefZipReader::Create(CefRefPtr<CefStreamReader> stream) {
  if (!stream) return nullptr;
  zlib_filefunc64_def funcs;
  funcs.zopen64_file = StreamOpen;
  funcs.zread_file = StreamRead;
  funcs.zwrite_file = StreamWrite;
  funcs.ztell64_file = StreamTell;
  funcs.zseek64_file = StreamSeek;
  funcs.zclose_file = StreamClose;
  funcs.zerror_file = StreamError;
  funcs.opaque = nullptr;
  // minizip receives the raw pointer; the `stream` parameter keeps the object alive during
  // opening, and the reader's own reference does so afterwards.
  unzFile zip = unzOpen2_64(stream.get(), &funcs);
  if (!zip) return nullptr;
  return new ZipReaderImpl(stream, zip);
}

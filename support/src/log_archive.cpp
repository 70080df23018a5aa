// The zip writer of the log archive, over minizip.
#include "support/log_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>

#include <minizip/ioapi.h>
#include <zlib.h>

namespace support {

namespace {

// Files are streamed through one buffer of this size, whatever their size.
constexpr size_t kCopyBufferSize = 16384;

// The zip64 form is needed from the first size that no longer fits the 32-bit
// size fields (whose all-ones value is itself reserved as the zip64 marker).
constexpr unsigned long long kLargeFileSize = 0xffffffffULL;

// A zip entry's date counts years from 1980 in seven bits.
constexpr int kFirstZipYear = 1980;
constexpr int kLastZipYear = 1980 + 127;

std::string entryName(const std::string& name) {
  size_t start = name.find_first_not_of("/\\");
  return start == std::string::npos ? std::string() : name.substr(start);
}

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

// Opens a log for reading if it is a regular file. The open neither follows
// a link (one would bring any file into the archive sent to support) nor waits
// (a FIFO would block it for good); a FIFO or a device is not a log.
FILE* openRegularFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  FILE* file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (!file) close(fd);
  return file;
}

// Copies one file into the entry that is open in `zf`.
int copyFileIntoEntry(zipFile zf, const std::string& path, char* buffer) {
  std::unique_ptr<FILE, FileCloser> in(openRegularFile(path));
  if (!in) return ZIP_ERRNO;
  for (;;) {
    size_t got = fread(buffer, 1, kCopyBufferSize, in.get());
    if (got < kCopyBufferSize && ferror(in.get())) return ZIP_ERRNO;
    if (got > 0) {
      int err = zipWriteInFileInZip(zf, buffer, static_cast<unsigned>(got));
      if (err != ZIP_OK) return err;
    }
    if (got < kCopyBufferSize) return ZIP_OK;
  }
}

// The archive is written into a new file beside its place and renamed over
// it at the end, so that whatever stands there (a link to another file, say)
// is replaced, never written through. Created with O_EXCL, under a hidden name
// of this process's own.
int createBeside(const std::string& path, std::string* tempPath) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tempPath = dir + "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(attempt);
    int fd = open(tempPath->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// minizip's stdio functions, opening the descriptor made above instead of a path.
voidpf ZCALLBACK openDescriptor(voidpf opaque, const void*, int) {
  return fdopen(*static_cast<int*>(opaque), "wb");
}

}  // namespace

const char kLogArchiveName[] = "ZennoLogs.zip";

bool is_log_file(const std::string& path) {
  static const std::string kMarker = ".log";
  size_t at = path.find(kMarker);
  if (at == std::string::npos) return false;
  size_t rest = at + kMarker.size();
  if (rest == path.size()) return true;
  if (path[rest] != '.' || rest + 1 == path.size()) return false;
  for (size_t i = rest + 1; i < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9') return false;
  }
  return true;
}

bool filetime(const std::string& path, tm_zip* date) {
  std::string name = path;
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  struct stat st;
  bool known = stat(name.c_str(), &st) == 0;
  time_t when = known ? st.st_mtime : 0;
  struct tm local;
  if (!localtime_r(&when, &local)) {
    when = 0;
    known = false;
    localtime_r(&when, &local);
  }
  int year = local.tm_year + 1900;
  if (year < kFirstZipYear) {
    local = tm{};
    local.tm_mday = 1;
    year = kFirstZipYear;
  } else if (year > kLastZipYear) {
    local = tm{};
    local.tm_sec = 58;  // the last even second: zip dates count seconds by twos
    local.tm_min = 59;
    local.tm_hour = 23;
    local.tm_mday = 31;
    local.tm_mon = 11;
    year = kLastZipYear;
  }
  date->tm_sec = static_cast<uInt>(local.tm_sec);
  date->tm_min = static_cast<uInt>(local.tm_min);
  date->tm_hour = static_cast<uInt>(local.tm_hour);
  date->tm_mday = static_cast<uInt>(local.tm_mday);
  date->tm_mon = static_cast<uInt>(local.tm_mon);
  date->tm_year = static_cast<uInt>(year);
  return known;
}

bool is_large_file(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_size) >= kLargeFileSize;
}

int ar_create_zip(const std::string& zip_path, const std::string& base_dir,
                  const std::vector<std::string>& names) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBufferSize]);
  if (!buffer) {
    printf("Error allocating memory\n");
    return ZIP_INTERNALERROR;
  }

  std::string tempPath;
  int fd = createBeside(zip_path, &tempPath);
  if (fd < 0) return ZIP_ERRNO;
  zlib_filefunc64_def io;
  fill_fopen64_filefunc(&io);
  io.zopen64_file = openDescriptor;
  io.opaque = &fd;
  zipFile zf = zipOpen2_64(tempPath.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
  if (!zf) {
    close(fd);
    unlink(tempPath.c_str());
    return ZIP_ERRNO;
  }

  int err = ZIP_OK;
  for (const std::string& name : names) {
    std::string path = base_dir.empty() ? name
                       : base_dir.back() == '/' ? base_dir + name
                                                : base_dir + "/" + name;
    zip_fileinfo info{};
    filetime(path, &info.tmz_date);
    int zip64 = is_large_file(path) ? 1 : 0;

    err = zipOpenNewFileInZip3_64(zf, entryName(name).c_str(), &info, nullptr, 0, nullptr, 0,
                                  nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                  DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, zip64);
    if (err != ZIP_OK) break;
    err = copyFileIntoEntry(zf, path, buffer.get());
    if (err != ZIP_OK) break;
    err = zipCloseFileInZip(zf);
    if (err != ZIP_OK) break;
  }

  if (zipClose(zf, nullptr) != ZIP_OK) {
    unlink(tempPath.c_str());
    return ZIP_INTERNALERROR;
  }
  // Even a list that failed part way leaves the entries before the failure.
  if (rename(tempPath.c_str(), zip_path.c_str()) != 0) {
    unlink(tempPath.c_str());
    return ZIP_ERRNO;
  }
  return err;
}

}  // namespace support

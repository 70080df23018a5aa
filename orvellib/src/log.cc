#include "orvellib/log.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "format.h"
#include "orvellib/exceptions.h"
#include "orvellib/osutil.h"
#include "orvellib/thread.h"
#include "orvellib/tstring.h"

namespace orvellib {

Log dlog;
const char SRC_ROOT[] = "/Zenno/";

namespace {

// Lines up to this size are assembled on the stack.
constexpr size_t kStackLine = 2048;

}  // namespace

Log::Log() : fd_(-1), maximumSize_(0), backups_(-1) {}

Log::~Log() { close(); }

void Log::configure(long long maximumSize, int backups) {
  maximumSize_.store(maximumSize, std::memory_order_relaxed);
  backups_.store(backups, std::memory_order_relaxed);
}

bool Log::open(const std::string& path) {
  close();
  path_ = path;
  return openLocked();
}

bool Log::open() {
  close();
  return openLocked();
}

bool Log::open(FILE* stream) {
  close();
  path_.clear();
  // A duplicate, so that closing the log leaves the caller's stream working.
  int fd = stream ? fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0) : -1;
  fd_.store(fd, std::memory_order_relaxed);
  return fd != -1;
}

bool Log::openLocked() {
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  if (backups_.load(std::memory_order_relaxed) < 0) flags |= O_TRUNC;
  int fd = ::open(path_.c_str(), flags, 0600);
  fd_.store(fd, std::memory_order_relaxed);
  return fd != -1;
}

bool Log::close() {
  int fd = fd_.exchange(-1, std::memory_order_relaxed);
  if (fd == -1) return false;
  return ::close(fd) == 0;
}

bool Log::get_time(struct tm& local, unsigned& milliseconds, char& zoneSign, int& zoneHours,
                   int& zoneMinutes) {
  struct timeval now;
  if (gettimeofday(&now, nullptr) == 0 && localtime_r(&now.tv_sec, &local) != nullptr) {
    // The zone of the local time itself (TZ, daylight saving), not the kernel's
    // obsolete time zone that gettimeofday reports.
    long minutesWest = -local.tm_gmtoff / 60;
    long absolute = minutesWest < 0 ? -minutesWest : minutesWest;
    zoneSign = minutesWest > 0 ? '-' : '+';
    zoneHours = static_cast<int>(absolute / 60);
    zoneMinutes = static_cast<int>(absolute % 60);
    milliseconds = static_cast<unsigned>(now.tv_usec / 1000);
    return true;
  }
  std::memset(&local, 0, sizeof local);
  milliseconds = 0;
  zoneSign = ' ';
  zoneHours = 0;
  zoneMinutes = 0;
  return false;
}

bool Log::writeln(const std::string& text) {
  struct tm local;
  unsigned milliseconds;
  char zoneSign;
  int zoneHours, zoneMinutes;
  get_time(local, milliseconds, zoneSign, zoneHours, zoneMinutes);
  std::string thread = Thread_posix::getCurrentThreadName();

  char prefix[128];
  int prefixLength = std::snprintf(
      prefix, sizeof prefix, "[%02u/%02u/%04u %02u:%02u:%02u.%03u %c%u%02u >",
      static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
      static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_hour),
      static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec), milliseconds,
      zoneSign, static_cast<unsigned>(zoneHours), static_cast<unsigned>(zoneMinutes));
  if (prefixLength < 0 || static_cast<size_t>(prefixLength) >= sizeof prefix) return false;

  // prefix, thread name, "] ", text, "\n"; the text is copied byte for byte.
  size_t length = prefixLength + thread.size() + 2 + text.size() + 1;
  char stackLine[kStackLine];
  std::string heapLine;
  char* line = stackLine;
  if (length > sizeof stackLine) {
    heapLine.resize(length);
    line = &heapLine[0];
  }
  char* out = line;
  std::memcpy(out, prefix, prefixLength);
  out += prefixLength;
  std::memcpy(out, thread.data(), thread.size());
  out += thread.size();
  *out++ = ']';
  *out++ = ' ';
  std::memcpy(out, text.data(), text.size());
  out += text.size();
  *out = '\n';

  if (fd_.load(std::memory_order_relaxed) == -1) return false;

  Synchronized lock(mutex_);
  rotate_if_needed(static_cast<int>(length > 0x7fffffff ? 0x7fffffff : length));
  int fd = fd_.load(std::memory_order_relaxed);
  if (fd == -1) return false;  // a rotation could not re-open the file
  ssize_t written = ::write(fd, line, length);
  return written >= 0 && static_cast<size_t>(written) == length;
}

bool Log::log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text;
  bool formatted = detail::formatInto(text, format, args);
  va_end(args);
  if (!formatted) throw tstring_format_error();
  return writeln(text);
}

bool Log::mark() { return writeln(std::string(80, '-')); }

void Log::rotate_if_needed(int lineLength) {
  int fd = fd_.load(std::memory_order_relaxed);
  long long maximumSize = maximumSize_.load(std::memory_order_relaxed);
  // A log on a caller's stream has no path to rotate.
  if (fd == -1 || maximumSize <= 0 || path_.empty()) return;
  // In append mode the offset stays 0 until the first write after an open, so
  // the first line never rotates, however large the file already is.
  off_t offset = lseek(fd, 0, SEEK_CUR);
  if (offset > 0 && offset + lineLength > maximumSize) rotate();
}

bool Log::rotate() {
  int fd = fd_.exchange(-1, std::memory_order_relaxed);
  if (fd != -1) ::close(fd);
  int backups = backups_.load(std::memory_order_relaxed);
  for (int n = backups - 1; n >= 1; --n) {
    std::string older = formattstringA("%s.%d", path_.c_str(), n);
    if (osutil::pathExists(older)) osutil::rename(older, formattstringA("%s.%d", path_.c_str(), n + 1));
  }
  if (backups <= 0) {
    osutil::deleteFile(path_);
  } else {
    osutil::rename(path_, formattstringA("%s.1", path_.c_str()));
  }
  return openLocked();
}

}  // namespace orvellib

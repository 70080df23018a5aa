#include "orvellib/log.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "format.h"
#include "line_prefix.h"
#include "orvellib/exceptions.h"
#include "orvellib/generations.h"
#include "orvellib/osutil.h"
#include "orvellib/thread.h"
#include "orvellib/tstring.h"

namespace orvellib {

Log dlog;
const char SRC_ROOT[] = "/Zenno/";

namespace {

// Lines up to this size are assembled on the stack.
constexpr size_t kStackLine = 2048;

// The rotation check trusts its own count of the bytes written and asks the
// system for the real offset only this often, or when the count says a
// rotation is due (another process may append to the same file).
constexpr unsigned kOffsetSyncInterval = 64;

}  // namespace

Log::Log() : fd_(-1), maximumSize_(0), backups_(-1), offset_(0), writesSinceSync_(0) {}

Log::~Log() { close(); }

void Log::configure(long long maximumSize, int backups) {
  maximumSize_.store(maximumSize, std::memory_order_relaxed);
  backups_.store(backups, std::memory_order_relaxed);
}

// Opening and closing take the mutex: a rotation in another thread closes
// and re-opens the descriptor under it, and would otherwise close a number
// that close() had already closed (and the system handed out again), or
// leave the log open behind a close() that had returned.
bool Log::open(const std::string& path) {
  Synchronized lock(mutex_);
  closeLocked();
  path_ = path;
  return openLocked();
}

bool Log::open() {
  Synchronized lock(mutex_);
  closeLocked();
  return openLocked();
}

bool Log::open(FILE* stream) {
  Synchronized lock(mutex_);
  closeLocked();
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
  if (fd != -1) {
    // A log made earlier with looser permissions is closed to others, with its
    // generations (a rotation renames the live file, so they keep its mode).
    osutil::restrictToOwner(fd);
    const int backups = backups_.load(std::memory_order_relaxed);
    for (int n = 1; n <= backups; ++n) osutil::restrictToOwner(generationPath(path_, n));
  }
  // In append mode the offset stays 0 until the first write.
  offset_ = 0;
  writesSinceSync_ = 0;
  fd_.store(fd, std::memory_order_relaxed);
  return fd != -1;
}

bool Log::close() {
  Synchronized lock(mutex_);
  return closeLocked();
}

bool Log::closeLocked() {
  int fd = fd_.exchange(-1, std::memory_order_relaxed);
  if (fd == -1) return false;
  return ::close(fd) == 0;
}

bool Log::get_time(struct tm& local, unsigned& milliseconds, char& zoneSign, int& zoneHours,
                   int& zoneMinutes) {
  struct timeval now;
  const bool clock = gettimeofday(&now, nullptr) == 0;
  return detail::localTimeOf(clock ? &now : nullptr, local, milliseconds, zoneSign, zoneHours,
                             zoneMinutes);
}

bool Log::writeln(const std::string& text) {
  char prefix[detail::kLinePrefixCapacity];
  const size_t prefixLength = detail::formatLinePrefix(prefix);
  const std::string thread = Thread_posix::getCurrentThreadName();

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
  if (written > 0) countWritten(fd, written);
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
  // The first line after an open never rotates, however large the file
  // already is: in append mode the offset is 0 until that line is written.
  if (offset_ == 0 || offset_ + lineLength <= maximumSize) return;
  offset_ = currentOffset(fd);
  if (offset_ != 0 && offset_ + lineLength > maximumSize) rotate();
}

void Log::countWritten(int fd, ssize_t written) {
  // A first write learns the size the file had; later ones add up, with a
  // periodic look at the real offset. Counted without a limit too, since a
  // limit configured later must see the lines already written.
  if (path_.empty()) return;
  if (offset_ == 0 || ++writesSinceSync_ >= kOffsetSyncInterval) {
    offset_ = currentOffset(fd);
    writesSinceSync_ = 0;
  } else {
    offset_ += written;
  }
}

long long Log::currentOffset(int fd) {
  off_t offset = lseek(fd, 0, SEEK_CUR);
  return offset > 0 ? static_cast<long long>(offset) : 0;
}

bool Log::rotate() {
  // fd_ keeps the old number until the re-open replaces it: writers test it
  // for -1 before they take the mutex, and would drop their lines if they saw
  // the log closed for the moment of the rotation.
  int fd = fd_.load(std::memory_order_relaxed);
  if (fd != -1) ::close(fd);
  // Without backups the live file is only deleted.
  shiftGenerations(path_, backups_.load(std::memory_order_relaxed));
  return openLocked();
}

}  // namespace orvellib

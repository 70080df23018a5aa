// The process log: one append-only text file with size-based rotation.
//
// Every line reads "[MM/DD/YYYY hh:mm:ss.mmm <zone> ><thread>] <text>", where the
// zone is the local offset from UTC as sign, hours and two-digit minutes
// ("+000", "-500", "+530") and the thread is the writer's library thread name
// or its system identifier in hexadecimal ("0x7f...").
//
// One Log per file. Rotation goes by this log's own count of the bytes it
// wrote, set against the file's real offset every 64 lines and before every
// rotation. What another writer (a second Log or process on the same path)
// appends in between is seen only then, so with two writers the file can pass
// its maximum by up to 64 of the other's lines; and after one rotates, the
// other goes on writing into the renamed file until it rotates itself.
#pragma once

#include <sys/types.h>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

#include "orvellib/mutex.h"

namespace orvellib {

class Log {
 public:
  // Closed, no path, no rotation (maximum size 0) and backups -1.
  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Rotation threshold in bytes (0 or less: never rotate) and the number of
  // numbered backups ("<path>.1" is the newest). A negative backup count also
  // makes every open truncate the file. Read at each write and each open.
  void configure(long long maximumSize, int backups);

  // Closes an open descriptor, then opens `path` (0600, append, create).
  // Opening and closing are safe from any thread, also while others write.
  bool open(const std::string& path);
  // Re-opens the stored path.
  bool open();
  // Writes to the stream's descriptor from now on; the path is cleared, so
  // nothing rotates. The stream stays the caller's.
  bool open(FILE* stream);
  // False when the log was not open, else whether close(2) succeeded.
  bool close();
  bool isOpen() const { return fd_.load(std::memory_order_relaxed) != -1; }

  // Writes one line with a single write(2); true when all of it was written.
  // A closed log drops the line and returns false. Safe from any thread: lines
  // never interleave and rotation never splits one.
  bool writeln(const std::string& text);
  // printf-style `writeln`; throws tstring_format_error on a bad format.
  bool log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A line of 80 hyphen-minus characters.
  bool mark();

  // The local time now, with milliseconds and the zone as sign ('-' west of
  // UTC, '+' otherwise), hours and minutes. On failure everything is zero, the
  // sign is ' ' and the result is false.
  static bool get_time(struct tm& local, unsigned& milliseconds, char& zoneSign, int& zoneHours,
                       int& zoneMinutes);

 private:
  // Both run under mutex_, just before a line of `lineLength` bytes is written.
  void rotate_if_needed(int lineLength);
  bool rotate();
  bool openLocked();
  bool closeLocked();
  void countWritten(int fd, ssize_t written);
  static long long currentOffset(int fd);

  Mutex_posix mutex_;
  std::string path_;
  // Atomic because writers test them before taking the mutex and
  // configure/close run without it.
  std::atomic<int> fd_;
  std::atomic<long long> maximumSize_;
  std::atomic<int> backups_;
  // The descriptor's file offset as far as this log knows it, and the writes
  // since it last asked the system; under mutex_.
  long long offset_;
  unsigned writesSinceSync_;
};

// The process-wide log, closed until the application opens it.
extern Log dlog;

// The marker that ends the build's source-root prefix in __FILE__.
extern const char SRC_ROOT[];

}  // namespace orvellib

#include "objects/page_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "orvellib/code_logger.h"
#include "orvellib/generations.h"
#include "orvellib/log.h"
#include "orvellib/log_text.h"
#include "orvellib/tstring.h"

namespace {

// A live file of this size or more is rolled over before the next line.
const long kRolloverSize = 10000000;
const int kOldestGeneration = 3;

void logStep(const orvellib::GenerationStep& step) {
  // The page names the path.
  const std::string fromText = orvellib::escapeForLog(step.from);
  const std::string toText = orvellib::escapeForLog(step.to);
  const char* from = fromText.c_str();
  const char* to = toText.c_str();
  switch (step.kind) {
    case orvellib::GenerationStep::kMissing:
      ORVELLIB_LOG(orvellib::dlog)("Log file %s does not exist", from);
      break;
    case orvellib::GenerationStep::kDeleteFailed:
      ORVELLIB_LOG(orvellib::dlog)("Failed to delete %s", from);
      break;
    case orvellib::GenerationStep::kRenamed:
      ORVELLIB_LOG(orvellib::dlog)("Renaming %s to %s", from, to);
      break;
    case orvellib::GenerationStep::kRenameFailed:
      ORVELLIB_LOG(orvellib::dlog)("Failed to rename %s to %s", from, to);
      break;
    case orvellib::GenerationStep::kDeleted: break;
  }
}

// Shifts path.2 to path.3, path.1 to path.2 and path to path.1, dropping the
// old path.3. Whether any file was deleted or renamed.
bool rollOver(const std::string& path) {
  ORVELLIB_LOG(orvellib::dlog)("File is too big so updating rollover files");
  return orvellib::shiftGenerations(path, kOldestGeneration, logStep);
}

// Where the line would land: the end of the file for an appending mode, whose
// read position may still be at the start ("a+" on glibc), else the position.
long long writePosition(FILE* file, const std::string& mode) {
  struct stat info;
  if (!mode.empty() && mode[0] == 'a' && fstat(fileno(file), &info) == 0)
    return static_cast<long long>(info.st_size);
  return std::ftell(file);
}

// The open(2) flags of an fopen mode ("r", "w", "a", each with "+"; glibc's
// "x" and "e"); -1 for a mode fopen would refuse.
int openFlags(const std::string& mode) {
  if (mode.empty()) return -1;
  const bool update = mode.find('+') != std::string::npos;
  int flags;
  switch (mode[0]) {
    case 'r': flags = update ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return -1;
  }
  if (mode.find('x', 1) != std::string::npos) flags |= O_EXCL;
  return flags | O_CLOEXEC;
}

// fopen, except that a file it creates is the user's alone: the page's lines
// may name accounts and mail.
FILE* openPageLog(const std::string& path, const std::string& mode) {
  const int flags = openFlags(mode);
  if (flags == -1) return nullptr;
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd == -1) return nullptr;
  FILE* file = fdopen(fd, mode.c_str());
  if (!file) ::close(fd);
  return file;
}

}  // namespace

bool writePageLog(const std::string& text, const std::string& path, const std::string& mode,
                  bool withTimestamp) {
  if (path.empty()) {
    ORVELLIB_LOG(orvellib::dlog)("zenno_cef.log called, but no path specified for log file");
    return false;
  }
  FILE* file = openPageLog(path, mode);
  if (!file) return false;
  if (writePosition(file, mode) >= kRolloverSize) {
    std::fclose(file);
    // After a rollover the path names no file, so the line starts a new one.
    // Each retry follows a change on disk, and there are only so many files
    // to shift, so this ends.
    return rollOver(path) && writePageLog(text, path, mode, withTimestamp);
  }
  std::string line;
  if (withTimestamp) line = "[" + getTimeStamp() + "] ";
  line += text;
  line += '\n';
  // One write of the whole line, so lines of pages sharing the file stay whole.
  const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
  // A full disk or a read-only mode shows only when the buffer is flushed.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

std::string getTimeStamp() {
  struct tm local;
  unsigned milliseconds = 0;
  char zoneSign = ' ';
  int zoneHours = 0;
  int zoneMinutes = 0;
  // On a clock failure the fields read 1900-01-00 00:00:00.000 with a blank
  // sign and offset 000.
  orvellib::Log::get_time(local, milliseconds, zoneSign, zoneHours, zoneMinutes);
  return orvellib::formattstringA("%04d-%02d-%02d %02d:%02d:%02d.%03u %c%d%02d",
                                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                  local.tm_hour, local.tm_min, local.tm_sec, milliseconds, zoneSign,
                                  zoneHours, zoneMinutes);
}

#include "orvellib/code_logger.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format.h"
#include "orvellib/exceptions.h"

namespace orvellib {

namespace {

std::string stripSourceRoot(const char* file) {
  if (file == nullptr) return std::string();
  const char* marker = std::strstr(file, SRC_ROOT);
  return marker ? std::string(marker + std::strlen(SRC_ROOT)) : std::string(file);
}

std::atomic<size_t> s_maximumMessageLength{CodeLogger::kDefaultMaximumMessageLength};

// Collects at most `limit` bytes of what is written to it, counting the rest.
struct CutSink {
  std::string* out;
  size_t limit;
  bool cut;
};

ssize_t writeToSink(void* cookie, const char* data, size_t size) {
  CutSink* sink = static_cast<CutSink*>(cookie);
  const size_t room = sink->limit - std::min(sink->limit, sink->out->size());
  sink->out->append(data, std::min(room, size));
  if (size > room) sink->cut = true;
  return static_cast<ssize_t>(size);
}

// Formats at most `limit` bytes of the message in one pass, in bounded
// memory; `cut` tells whether there was more. A stream rather than vsnprintf:
// a message past the int count (EOVERFLOW) still gives its first bytes, and
// the part past the limit costs no more than copying. False only for a bad
// format.
bool formatAtMost(std::string& out, size_t limit, bool& cut, const char* format, va_list args) {
  CutSink sink = {&out, limit, false};
  cookie_io_functions_t io = {nullptr, writeToSink, nullptr, nullptr};
  FILE* stream = fopencookie(&sink, "w", io);
  if (!stream) return detail::formatInto(out, format, args);
  char buffer[8192];
  setvbuf(stream, buffer, _IOFBF, sizeof buffer);
  errno = 0;
  const int length = std::vfprintf(stream, format, args);
  const bool overflow = length < 0 && errno == EOVERFLOW;
  std::fclose(stream);
  cut = sink.cut || overflow;
  return length >= 0 || overflow;
}

}  // namespace

void CodeLogger::setMaximumMessageLength(size_t length) { s_maximumMessageLength = length; }

size_t CodeLogger::maximumMessageLength() { return s_maximumMessageLength; }

CodeLogger::CodeLogger(Log& log, const char* file, const char* function, int line)
    : log_(log), file_(stripSourceRoot(file)), function_(function ? function : ""), line_(line) {}

void CodeLogger::operator()(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  std::string message;
  bool cut = false;
  bool formatted = formatAtMost(message, maximumMessageLength(), cut, format, args);
  va_end(args);
  if (!formatted) throw tstring_format_error();
  if (cut) message += kCutMarker;
  log_.log("%s, %s (%d): %s", file_.c_str(), function_.c_str(), line_, message.c_str());
}

void CodeLoggerAbort::operator()(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  std::string message;
  // The process ends either way; keep at least the unformatted text.
  if (!detail::formatInto(message, format, args)) message = format;
  va_end(args);
  try {
    log_.log("%s, function %s, line %d: %s", file_.c_str(), function_.c_str(), line_,
             message.c_str());
  } catch (...) {
  }
  std::fprintf(stderr, "%s, function %s, line %d: %s\n", file_.c_str(), function_.c_str(), line_,
               message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace orvellib

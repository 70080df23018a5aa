#include "orvellib/code_logger.h"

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

}  // namespace

CodeLogger::CodeLogger(Log& log, const char* file, const char* function, int line)
    : log_(log), file_(stripSourceRoot(file)), function_(function ? function : ""), line_(line) {}

void CodeLogger::operator()(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  std::string message;
  bool formatted = detail::formatInto(message, format, args);
  va_end(args);
  if (!formatted) throw tstring_format_error();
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

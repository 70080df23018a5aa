// Writers that prefix each line with the source position of the statement
// that logs.
#pragma once

#include <cstddef>
#include <string>

#include "orvellib/log.h"

namespace orvellib {

// Writes "<file>, <function> (<line>): <message>" to a Log. The file is given
// without its prefix up to and including the first "/Zenno/" (SRC_ROOT).
// One logger may be called any number of times; each call writes one line.
class CodeLogger {
 public:
  // Messages longer than the maximum length (bytes) are cut to it and end in
  // kCutMarker, so that outside text of any size still gives one line.
  static constexpr size_t kDefaultMaximumMessageLength = 64 * 1024;
  static constexpr const char* kCutMarker = " [cut]";
  static void setMaximumMessageLength(size_t length);
  static size_t maximumMessageLength();

  CodeLogger(Log& log, const char* file, const char* function, int line);

  // printf-style; throws tstring_format_error on a bad format, never for a
  // message too long to format whole.
  void operator()(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  // The source file as it appears in lines.
  const std::string& file() const { return file_; }

 protected:
  Log& log_;
  std::string file_;
  std::string function_;
  int line_;
};

// Writes "<file>, function <function>, line <line>: <message>" to the Log and
// to standard error, then aborts the process. For failures the library cannot
// continue after.
class CodeLoggerAbort : public CodeLogger {
 public:
  using CodeLogger::CodeLogger;

  [[noreturn]] void operator()(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};

}  // namespace orvellib

// The logger for the current statement: ORVELLIB_LOG(orvellib::dlog)("x %d", 1);
#define ORVELLIB_LOG(log) ::orvellib::CodeLogger((log), __FILE__, __func__, __LINE__)
#define ORVELLIB_ABORT(log) ::orvellib::CodeLoggerAbort((log), __FILE__, __func__, __LINE__)

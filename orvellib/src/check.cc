#include "orvellib/check.h"

#include <cstdio>
#include <cstdlib>

#include "orvellib/code_logger.h"

namespace orvellib {
namespace detail {

namespace {

// A check that fails while the log is reporting another failure must not
// try the log again.
thread_local bool reporting = false;

}  // namespace

void assertionFailed(const char* expression, const char* file, const char* function, int line,
                     bool toLog) {
  if (toLog && !reporting) {
    reporting = true;
    CodeLoggerAbort(dlog, file, function, line)("Assertion `%s' failed.", expression);
  }
  // Without the log: the same text, unit without the source-root prefix.
  CodeLogger position(dlog, file, function, line);
  std::fprintf(stderr, "%s, function %s, line %d: Assertion `%s' failed.\n",
               position.file().c_str(), function, line, expression);
  std::fflush(stderr);
  std::abort();
}

}  // namespace detail
}  // namespace orvellib

#include "check.h"

#include <cstdio>
#include <cstdlib>

namespace orvellib {
namespace detail {

void assertionFailed(const char* expression, const char* file, int line, const char* function) {
  std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, expression);
  std::abort();
}

}  // namespace detail
}  // namespace orvellib

// Checks of conditions that only a broken program violates. Unlike assert()
// they stay in release builds: a failed check writes
// "<file>, function <function>, line <line>: Assertion `<expression>' failed."
// to the process log (when open) and to standard error, then aborts.
#pragma once

namespace orvellib {
namespace detail {

// `toLog`: also write to orvellib::dlog. False only for the checks inside the
// log's own locking, which could not write there.
[[noreturn]] void assertionFailed(const char* expression, const char* file, const char* function,
                                  int line, bool toLog);

}  // namespace detail
}  // namespace orvellib

#define ORVELLIB_CHECK(expression) \
  ((expression)                    \
       ? static_cast<void>(0)      \
       : ::orvellib::detail::assertionFailed(#expression, __FILE__, __func__, __LINE__, true))

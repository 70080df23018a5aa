// Checks of system calls that cannot fail unless the program is broken. Unlike
// assert() they stay in release builds.
#pragma once

namespace orvellib {
namespace detail {

[[noreturn]] void assertionFailed(const char* expression, const char* file, int line,
                                  const char* function);

}  // namespace detail
}  // namespace orvellib

#define ORVELLIB_CHECK(expression)                                                          \
  ((expression) ? static_cast<void>(0)                                                      \
                : ::orvellib::detail::assertionFailed(#expression, __FILE__, __LINE__, __func__))

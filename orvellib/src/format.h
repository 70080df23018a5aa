// The non-throwing core of formattstringvA, for variadic functions that must
// reach va_end before they report a formatting failure.
#pragma once

#include <cstdarg>
#include <string>

namespace orvellib {
namespace detail {

// False when the formatter reports a failure.
bool formatInto(std::string& out, const char* format, va_list args);

}  // namespace detail
}  // namespace orvellib

// printf formatting into a std::string of any length.
#pragma once

#include <cstdarg>
#include <string>

namespace orvellib {

// Both throw tstring_format_error when the formatter reports a failure.
std::string formattstringA(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formattstringvA(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace orvellib

/*
 * Formats printf-style arguments into a std::string of whatever length they need. Both public
 * functions go through formatInto, whose false result they turn into a tstring_format_error.
 */
#include "orvellib/tstring.h"

#include <cstdio>

#include "format.h"
#include "orvellib/exceptions.h"

namespace orvellib {

namespace detail {

bool formatInto(std::string& out, const char* format, va_list args) {
  // Most texts fit the stack buffer, so one formatting pass suffices.
  char buffer[512];
  // vsnprintf uses up the list it is given, so each pass gets its own copy.
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  if (length < 0) return false;
  // The length leaves out the terminator: 511 characters still fit, 512 need the second pass.
  if (static_cast<size_t>(length) < sizeof buffer) {
    out.assign(buffer, length);
    return true;
  }
  out.assign(static_cast<size_t>(length), '\0');
  va_copy(copy, args);
  int written = std::vsnprintf(&out[0], out.size() + 1, format, copy);
  va_end(copy);
  return written == length;
}

}  // namespace detail

std::string formattstringA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result;
  bool formatted = detail::formatInto(result, format, args);
  va_end(args);
  if (!formatted) throw tstring_format_error();
  return result;
}

std::string formattstringvA(const char* format, va_list args) {
  std::string result;
  if (!detail::formatInto(result, format, args)) throw tstring_format_error();
  return result;
}

}  // namespace orvellib

/*
 * Builds the result byte by byte, so a multi-byte UTF-8 character becomes one escape for each of
 * its bytes.
 */
#include "app/percent_encode.h"

#include <cstring>

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percentEncode(const std::string& value, const char* alsoKept) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    // strchr also matches the terminating zero of `alsoKept`, so without the test a NUL byte would
    // pass unescaped.
    if (unreserved(c) || (c != 0 && std::strchr(alsoKept, c))) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

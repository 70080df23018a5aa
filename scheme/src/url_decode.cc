/*
 * Decodes in a single pass, so "%252F" becomes "%2F" and no further.
 */
#include "url_decode.h"

int xdigittoint(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

std::string UrlDecode(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      result.push_back(text[i]);
      continue;
    }
    // Counts the "%" itself: "a%4" has two bytes left here and yields "a".
    if (text.size() - i < 3) break;
    result.push_back(static_cast<char>(xdigittoint(text[i + 1]) * 16 + xdigittoint(text[i + 2])));
    i += 2;
  }
  return result;
}

/*
 * Rewrites text so that it stays on one log line. Control characters, Unicode line breaks and
 * backslashes become visible escapes, and other bytes pass unchanged. Doubling the backslash keeps
 * a literal \n in the text distinct from an escaped newline.
 */
#include "orvellib/log_text.h"

#include <cstdio>

namespace orvellib {

namespace {

// Bytes of a UTF-8 sequence to escape at `i`: the C1 controls (C2 80 to C2
// 9F) and U+2028/U+2029 (E2 80 A8/A9); 0 for anything else.
size_t unicodeLineBreakLength(const std::string& text, size_t i, unsigned& codePoint) {
  const unsigned char b0 = static_cast<unsigned char>(text[i]);
  if (b0 == 0xC2 && i + 1 < text.size()) {
    const unsigned char b1 = static_cast<unsigned char>(text[i + 1]);
    if (b1 >= 0x80 && b1 <= 0x9F) {
      // After the lead byte C2 the second byte equals the code point: C2 85 is U+0085.
      codePoint = b1;
      return 2;
    }
  } else if (b0 == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
    const unsigned char b2 = static_cast<unsigned char>(text[i + 2]);
    if (b2 == 0xA8 || b2 == 0xA9) {
      // E2 80 A8 gives 0x2000 + 0xA8 - 0x80 = 0x2028.
      codePoint = 0x2000 + b2 - 0x80;
      return 3;
    }
  }
  return 0;
}

// A coarse filter: every byte from C2 up stops the first scan, though a character such as C3 A9 is
// then copied unchanged.
bool needsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '\\' || c >= 0xC2; }

}  // namespace

std::string escapeForLog(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && !needsEscape(static_cast<unsigned char>(text[i]))) ++i;
  if (i == text.size()) return text;

  std::string out(text, 0, i);
  out.reserve(text.size() + 16);
  char buffer[8];
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned codePoint = 0;
    if (size_t length = c >= 0xC2 ? unicodeLineBreakLength(text, i, codePoint) : 0) {
      std::snprintf(buffer, sizeof buffer, "\\u%04X", codePoint);
      out += buffer;
      // The loop's own ++i steps over the last byte of the sequence.
      i += length - 1;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace orvellib

// UTF-8 by the table of well-formed byte sequences: the lead byte fixes the
// length and the range of the second byte; later bytes are plain continuations.
#include "common/utf8.h"

namespace runtime::common {

bool DecodeUTF8(const unsigned char* s, size_t len, size_t* i, char32_t* cp) {
  unsigned char c = s[*i];
  if (c < 0x80) {
    *cp = c;
    ++*i;
    return true;
  }
  size_t need;
  char32_t value;
  // The allowed range of the second byte rules out overlong forms, surrogates
  // and values above U+10FFFF before any bytes are taken.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, value = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, value = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, value = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *cp = kReplacementCharacter;
    ++*i;
    return false;
  }
  size_t j = *i + 1;
  for (size_t k = 0; k < need; ++k, ++j) {
    if (j >= len || s[j] < lo || s[j] > hi) {
      // The lead and the bytes that fitted form one error; s[j] starts afresh.
      *cp = kReplacementCharacter;
      *i = j;
      return false;
    }
    value = (value << 6) | (s[j] & 0x3F);
    lo = 0x80, hi = 0xBF;
  }
  *i = j;
  *cp = value;
  return true;
}

bool IsValidUTF8(const char* s, size_t len) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
  size_t i = 0;
  char32_t cp;
  while (i < len) {
    if (u[i] < 0x80) {
      ++i;
    } else if (!DecodeUTF8(u, len, &i, &cp)) {
      return false;
    }
  }
  return true;
}

void AppendUTF8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace runtime::common

// UTF-8 / UTF-16 conversions with replacement of invalid sequences.
#include "runtime/cef_string.h"

#include <cstdlib>

#include "common/utf8.h"

namespace {

using runtime::common::AppendUTF8;
using runtime::common::DecodeUTF8;
using runtime::common::kReplacementCharacter;

// Releases memory from malloc, so it is set as dtor only on buffers allocated that way below.
void FreeUTF16(char16* str) { free(str); }
void FreeUTF8(char* str) { free(str); }

}  // namespace

bool CefUTF8ToUTF16(const char* src, size_t src_len, std::u16string* output) {
  output->clear();
  if (!src) return true;
  // Every input byte yields at most one code unit (a four-byte sequence gives a
  // surrogate pair), so the result fits in src_len units: write in place.
  output->resize(src_len);
  char16* out = &(*output)[0];
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  bool valid = true;
  size_t i = 0, n = 0;
  while (i < src_len) {
    // ASCII runs are the common case: copy them without decoding.
    if (s[i] < 0x80) {
      out[n++] = s[i++];
      continue;
    }
    char32_t cp;
    // The call moves i past the bytes it used. Invalid input does not stop the conversion: the
    // decoded value is still written and only the return value reports the problem.
    if (!DecodeUTF8(s, src_len, &i, &cp)) valid = false;
    if (cp >= 0x10000) {
      // Splits the 20 bits above 0x10000 into two halves of ten. U+1F600 leaves 0xF600, which
      // gives 0xD83D and 0xDE00.
      cp -= 0x10000;
      out[n++] = static_cast<char16>(0xD800 + (cp >> 10));
      out[n++] = static_cast<char16>(0xDC00 + (cp & 0x3FF));
    } else {
      out[n++] = static_cast<char16>(cp);
    }
  }
  output->resize(n);
  return valid;
}

bool CefUTF16ToUTF8(const char16* src, size_t src_len, std::string* output) {
  output->clear();
  if (!src) return true;
  // A lower bound, since each unit yields at least one byte; non-ASCII text may make the string
  // grow further.
  output->reserve(src_len);
  bool valid = true;
  for (size_t i = 0; i < src_len; ++i) {
    char32_t c = src[i];
    if (c < 0x80) {
      output->push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < src_len && src[i + 1] >= 0xDC00 &&
        src[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x1F600. The extra step of i consumes the
      // low half, which would otherwise be taken for a lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacementCharacter;
      valid = false;
    }
    AppendUTF8(c, output);
  }
  return valid;
}

extern "C" {

int cef_string_utf16_set(const char16* src, size_t src_len, cef_string_utf16_t* output, int copy) {
  // The old value is released before `src` is read, so `src` must not point into the string that
  // `output` owns.
  cef_string_utf16_clear(output);
  if (!src || src_len == 0) return 1;
  // Without a copy, `output` only borrows the buffer: the null dtor keeps clear from freeing it,
  // and the caller must keep it alive as long as `output` uses it.
  if (!copy) {
    output->str = const_cast<char16*>(src);
    output->length = src_len;
    output->dtor = nullptr;
    return 1;
  }
  // One extra unit holds the terminator, which is not counted in length.
  output->str = static_cast<char16*>(malloc((src_len + 1) * sizeof(char16)));
  if (!output->str) return 0;
  memcpy(output->str, src, src_len * sizeof(char16));
  output->str[src_len] = 0;
  output->length = src_len;
  output->dtor = FreeUTF16;
  return 1;
}

int cef_string_utf8_to_utf16(const char* src, size_t src_len, cef_string_utf16_t* output) {
  std::u16string out;
  bool valid = CefUTF8ToUTF16(src, src_len, &out);
  if (!cef_string_utf16_set(out.data(), out.size(), output, 1)) return 0;
  // Zero can mean failed allocation or invalid input; in the second case `output` still holds the
  // text with replacements.
  return valid ? 1 : 0;
}

int cef_string_utf16_to_utf8(const char16* src, size_t src_len, cef_string_utf8_t* output) {
  std::string out;
  bool valid = CefUTF16ToUTF8(src, src_len, &out);
  cef_string_utf8_clear(output);
  // An empty result allocates nothing and leaves str null with length 0.
  if (!out.empty()) {
    output->str = static_cast<char*>(malloc(out.size() + 1));
    if (!output->str) return 0;
    memcpy(output->str, out.data(), out.size());
    output->str[out.size()] = 0;
    output->length = out.size();
    output->dtor = FreeUTF8;
  }
  return valid ? 1 : 0;
}

int cef_string_utf16_cmp(const cef_string_utf16_t* str1, const cef_string_utf16_t* str2) {
  // A null string compares as an empty one. The order is by code unit value, not by locale, and a
  // prefix sorts first: "ab" comes before "abc".
  size_t n1 = str1 ? str1->length : 0, n2 = str2 ? str2->length : 0;
  size_t n = n1 < n2 ? n1 : n2;
  for (size_t i = 0; i < n; ++i) {
    if (str1->str[i] != str2->str[i]) return str1->str[i] < str2->str[i] ? -1 : 1;
  }
  return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

void cef_string_utf16_clear(cef_string_utf16_t* str) {
  if (!str) return;
  // A null dtor marks a borrowed buffer, which is left alone. Resetting the fields afterwards
  // makes a second clear harmless.
  if (str->dtor && str->str) str->dtor(str->str);
  str->str = nullptr;
  str->length = 0;
  str->dtor = nullptr;
}

void cef_string_utf8_clear(cef_string_utf8_t* str) {
  if (!str) return;
  if (str->dtor && str->str) str->dtor(str->str);
  str->str = nullptr;
  str->length = 0;
  str->dtor = nullptr;
}

}  // extern "C"

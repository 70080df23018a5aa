// UTF-8 decoding and encoding shared inside the runtime (string conversions, the
// IPC frame checks).
//
// Invalid input is handled as the Unicode standard recommends (and as JavaScript's
// TextDecoder does): each maximal ill-formed subsequence counts as one error and
// becomes one U+FFFD, and decoding resumes at the first byte that could not
// continue it.
#ifndef ZENNO_RUNTIME_SRC_COMMON_UTF8_H_
#define ZENNO_RUNTIME_SRC_COMMON_UTF8_H_

#include <cstddef>
#include <string>

namespace runtime::common {

const char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at s[*i] (with *i < len) and advances *i past it.
// Returns false, storing U+FFFD, for an ill-formed subsequence.
bool DecodeUTF8(const unsigned char* s, size_t len, size_t* i, char32_t* cp);

// Whether the bytes are well-formed UTF-8 (no surrogates, overlongs or values
// above U+10FFFF).
bool IsValidUTF8(const char* s, size_t len);

// Appends the UTF-8 form of a scalar value.
void AppendUTF8(char32_t cp, std::string* out);

}  // namespace runtime::common

#endif  // ZENNO_RUNTIME_SRC_COMMON_UTF8_H_

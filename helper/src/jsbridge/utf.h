// Text crossing between the engine's UTF-16 strings and the UTF-8 byte strings
// native code uses. Conversions never fail visibly: invalid input becomes
// U+FFFD.
#pragma once

#include <string>

#include "runtime/cef_string.h"

// "" for an empty or unset string.
std::string utf16ToUtf8(const CefString& text);
CefString utf8ToUtf16(const std::string& text);
// Through std::string; a null pointer gives the empty string.
CefString utf8ToUtf16(const char* text);

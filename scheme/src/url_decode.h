// Percent-decoding of "zenno:" paths.
#pragma once

#include <string>

// The value of one hexadecimal digit; 0 for any other byte.
int xdigittoint(char c);

// Replaces each "%XY" by the byte 0xXY ("+" stays "+"). A "%" with fewer than
// two bytes after it ends the result, and is dropped with what follows it.
std::string UrlDecode(const std::string& text);

// Percent-encoding of URL parts (RFC 3986).
#pragma once

#include <string>

// `value` with every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~)
// and those in `alsoKept` written as "%XX" (upper-case hexadecimal).
std::string percentEncode(const std::string& value, const char* alsoKept = "");

// Stripping, splitting, joining and comparing byte strings.
#pragma once

#include <string>
#include <vector>

#include <boost/regex.hpp>

namespace orvellib {
namespace textutil {

// Space, tab, carriage return and line feed.
inline constexpr char WHITESPACE_CHARS[] = " \t\r\n";

// The text from its first character not in `chars`; "" when all are.
std::string lstrip(const std::string& text, const std::string& chars = WHITESPACE_CHARS);
// The text up to its last character not in `chars`; unchanged when all are.
std::string rstrip(const std::string& text, const std::string& chars = WHITESPACE_CHARS);
// Both ends; "" when every character is in `chars`.
std::string strip(const std::string& text, const std::string& chars = WHITESPACE_CHARS);

// Splits at every match of `separator` (at most `maxsplit` times, -1: no
// limit) into `out`: "a/b" gives {a, b}, "/a" gives {"", a}, "a/" {a, ""}, and
// "" gives no pieces. The separator must not match the empty string.
void split(const std::string& text, std::vector<std::string>& out, const boost::regex& separator,
           int maxsplit = -1);

// The strings of [first, last) joined with `separator`.
template <typename Iterator>
std::string join(Iterator first, Iterator last, const std::string& separator) {
  std::string result;
  for (Iterator it = first; it != last; ++it) {
    if (it != first) result += separator;
    result += *it;
  }
  return result;
}

// True when every byte is an ASCII digit (also for "").
bool is_digits(const std::string& text);

// An empty prefix or suffix always matches. `ignoreCase` compares ASCII
// letters without case.
bool startsWith(const std::string& text, const std::string& prefix, bool ignoreCase = false);
bool endsWith(const std::string& text, const std::string& suffix, bool ignoreCase = false);

}  // namespace textutil
}  // namespace orvellib

/*
 * Strips, splits and compares strings byte by byte, with no state kept between calls. The strip
 * functions return new strings, while split fills a vector of the caller's from the pieces between
 * regular expression matches. The prefix and suffix tests share one comparison, which folds only
 * ASCII letters when case is to be ignored.
 */
#include "orvellib/textutil.h"

namespace orvellib {
namespace textutil {

namespace {

// tolower() of the POSIX locale, whatever locale the process runs in.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Both pointers must have length bytes behind them; the callers compare sizes first.
bool sameBytes(const char* a, const char* b, size_t length, bool ignoreCase) {
  for (size_t i = 0; i < length; ++i) {
    if (ignoreCase ? asciiLower(a[i]) != asciiLower(b[i]) : a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

std::string lstrip(const std::string& text, const std::string& chars) {
  size_t first = text.find_first_not_of(chars);
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string rstrip(const std::string& text, const std::string& chars) {
  size_t last = text.find_last_not_of(chars);
  return last == std::string::npos ? text : text.substr(0, last + 1);
}

std::string strip(const std::string& text, const std::string& chars) {
  size_t first = text.find_first_not_of(chars);
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(chars);
  return text.substr(first, last - first + 1);
}

// With the separator "," the text "a,b," gives "a", "b" and "", and empty text gives no pieces. A
// maxsplit of 1 turns "a,b,c" into "a" and "b,c"; -1 sets no limit. The text must not be an
// element of out, which is cleared first.
void split(const std::string& text, std::vector<std::string>& out, const boost::regex& separator,
           int maxsplit) {
  out.clear();
  std::string::const_iterator p = text.begin();
  const std::string::const_iterator end = text.end();
  int splits = 0;
  while (p != end) {
    boost::smatch match;
    boost::match_flag_type flags = boost::match_default;
    // Lets the expression look at the character before p, so that "^" or "\b" does not take each
    // new piece for the start of the text.
    if (p != text.begin()) flags |= boost::match_prev_avail;
    // An empty match ends the splitting and leaves the rest as the last piece; accepting it could
    // leave p in place for ever.
    if ((maxsplit == -1 || splits < maxsplit) &&
        boost::regex_search(p, end, match, separator, flags) && match.length(0) > 0) {
      out.emplace_back(p, match[0].first);
      p = match[0].second;
      // A separator at the very end leaves the loop, so the empty piece after it is added here.
      if (p == end) out.emplace_back();
      ++splits;
      continue;
    }
    out.emplace_back(p, end);
    break;
  }
}

bool is_digits(const std::string& text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool startsWith(const std::string& text, const std::string& prefix, bool ignoreCase) {
  return prefix.size() <= text.size() &&
         sameBytes(text.data(), prefix.data(), prefix.size(), ignoreCase);
}

bool endsWith(const std::string& text, const std::string& suffix, bool ignoreCase) {
  return suffix.size() <= text.size() && sameBytes(text.data() + text.size() - suffix.size(),
                                                   suffix.data(), suffix.size(), ignoreCase);
}

}  // namespace textutil
}  // namespace orvellib

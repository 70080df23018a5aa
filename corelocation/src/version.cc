/*
 * Converts text to a list of 32-bit numbers and back, and compares two lists over their common
 * length; parsing stores its result only once every piece has passed.
 */
#include "corelocation/version.h"

#include <boost/regex.hpp>

#include "orvellib/textutil.h"

namespace zenno {

bool Version::parse(const std::string& text) {
  numbers_.clear();
  static const boost::regex separator("[.,]");
  std::vector<std::string> pieces;
  orvellib::textutil::split(orvellib::textutil::strip(text, orvellib::textutil::WHITESPACE_CHARS),
                            pieces, separator);
  std::vector<uint32_t> numbers;
  for (const std::string& piece : pieces) {
    if (!orvellib::textutil::is_digits(piece)) return false;
    // At most 4294967295 before each step, so ten times it plus a digit fits 64 bits; "4294967296"
    // is refused at its last digit.
    uint64_t value = 0;
    for (char c : piece) {
      value = value * 10 + static_cast<unsigned>(c - '0');
      // A number that does not fit 32 bits would compare as some other number.
      if (value > UINT32_MAX) return false;
    }
    numbers.push_back(static_cast<uint32_t>(value));
  }
  numbers_ = std::move(numbers);
  return true;
}

std::string Version::toString() const {
  std::string out;
  for (size_t i = 0; i < numbers_.size(); ++i) {
    if (i) out += '.';
    out += std::to_string(numbers_[i]);
  }
  return out;
}

// Not transitive: "1.2" equals both "1.2.7" and "1.2.8", which differ, so it cannot serve for
// grouping or lookup.
bool Version::operator==(const Version& other) const {
  for (size_t i = 0; i < numbers_.size() && i < other.numbers_.size(); ++i) {
    if (numbers_[i] != other.numbers_[i]) return false;
  }
  return true;
}

}  // namespace zenno

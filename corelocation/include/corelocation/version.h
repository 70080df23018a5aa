// A dotted version number such as "1.0.185", compared by prefix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zenno {

class Version {
 public:
  Version() = default;
  Version(const Version& other) = default;
  Version& operator=(const Version& other) = default;

  // Replaces the numbers with those of `text` ("1,2.3" gives 1 2 3, "1..2"
  // gives 1 0 2, "" gives none). On false the version is left empty.
  bool parse(const std::string& text);
  // The numbers joined by "."; "" for the empty version.
  std::string toString() const;
  // Prefix equality: true unless the two differ where both have a number,
  // so "1.2" equals "1.2.7" and the empty version equals every version.
  bool operator==(const Version& other) const;
  bool operator!=(const Version& other) const { return !(*this == other); }

  const std::vector<uint32_t>& numbers() const { return numbers_; }

 private:
  std::vector<uint32_t> numbers_;
};

}  // namespace zenno

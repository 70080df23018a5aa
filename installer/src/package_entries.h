// What the package's zip directory says about itself.
#pragma once

#include <cstdint>
#include <string>

namespace installer {

// The number of entries the zip archive at `path` declares (its end of
// central directory record, zip64 included); false when it is no readable
// zip archive.
bool countPackageEntries(const std::string& path, uint64_t& count);

}  // namespace installer

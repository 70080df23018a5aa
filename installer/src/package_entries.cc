#include "package_entries.h"

#include <unzip.h>

namespace installer {

bool countPackageEntries(const std::string& path, uint64_t& count) {
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return false;
  unz_global_info64 info;
  bool ok = unzGetGlobalInfo64(zip, &info) == UNZ_OK;
  if (ok) count = info.number_entry;
  unzClose(zip);
  return ok;
}

}  // namespace installer

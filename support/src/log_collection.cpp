// Finding the client's log files and placing their archive on the desktop.
#include <string>
#include <vector>

#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"
#include "support/log_archive.h"

namespace support {

bool createZipOfLogFiles() {
  namespace osutil = orvellib::osutil;
  namespace orvel_paths = orvellib::orvel_paths;

  std::string pluginDir = orvel_paths::getPluginDirectory();
  if (pluginDir.empty()) return false;
  std::vector<std::string> found;
  if (!osutil::findFilesIf(pluginDir, is_log_file, found, true)) return false;

  // A desktop that is not there yet (a fresh account, a window manager that
  // never made one) is made, so the archive lands where the user is told.
  std::string desktopDir = orvel_paths::getDesktopDirectory();
  if (desktopDir.empty() || !osutil::makeDirs(desktopDir)) return false;
  return ar_create_zip(osutil::joinPath(desktopDir, kLogArchiveName), pluginDir, found) == ZIP_OK;
}

}  // namespace support

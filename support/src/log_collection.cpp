// Finding the client's log files and placing their archive on the desktop.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"
#include "support/log_archive.h"

namespace support {

namespace {

// A log is a regular file of a log's name. A FIFO or a device named like one
// would block the archive or feed it without end.
bool isRegularLogFile(const std::string& path) {
  struct stat st;
  return is_log_file(path) && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string logArchivePath() {
  std::string desktopDir = orvellib::orvel_paths::getDesktopDirectory();
  return desktopDir.empty() ? std::string() : orvellib::osutil::joinPath(desktopDir, kLogArchiveName);
}

bool createZipOfLogFiles() {
  namespace osutil = orvellib::osutil;
  namespace orvel_paths = orvellib::orvel_paths;

  std::string pluginDir = orvel_paths::getPluginDirectory();
  if (pluginDir.empty()) return false;
  std::vector<std::string> found;
  // Links are left out: one would pull a file from outside the plug-in
  // directory into the archive sent to support.
  if (!osutil::findFilesIf(pluginDir, isRegularLogFile, found, true, osutil::Links::Skip))
    return false;

  // A desktop that is not there yet (a fresh account, a window manager that
  // never made one) is made, so the archive lands where the user is told.
  std::string desktopDir = orvel_paths::getDesktopDirectory();
  if (desktopDir.empty() || !osutil::makeDirs(desktopDir)) return false;
  return ar_create_zip(osutil::joinPath(desktopDir, kLogArchiveName), pluginDir, found) == ZIP_OK;
}

}  // namespace support

// The end of an install: the new Core's directory, the check that it holds a
// Core, the switch of "core.ini" to it, and the way back when anything fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corelocation/zennocore.h"
#include "installcore_log.h"
#include "installer/core_installer.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"

namespace installer {

namespace {

using orvellib::osutil::joinPath;

const char kCorePrefix[] = "Core-";
// How many "Core-<version>-<n>" names are tried when the plain one is taken.
const int kMaximumDirectoryNames = 100;
// A version file is one short line.
const std::streamsize kMaximumVersionFileSize = 4096;

bool isRegularFile(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool readSmallFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> buffer(kMaximumVersionFileSize + 1);
  in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  if (in.bad() || in.gcount() > kMaximumVersionFileSize) return false;
  text.assign(buffer.data(), static_cast<size_t>(in.gcount()));
  return true;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool CoreInstaller::createInstallDirectory(const std::string& version) {
  // Never an existing directory: the installed Core may carry the same
  // version, and what a failed install left must not mix with the new Core.
  std::string base = joinPath(orvellib::orvel_paths::getPluginDirectory(), kCorePrefix + version);
  for (int n = 1; n <= kMaximumDirectoryNames; ++n) {
    installDirectory_ = n == 1 ? base : base + "-" + std::to_string(n);
    if (mkdir(installDirectory_.c_str(), 0700) == 0) {
      madeInstallDirectory_ = true;
      return true;
    }
    if (errno != EEXIST) break;
  }
  INSTALLCORE_LOG(log_)("Unable to create install directory: %s", installDirectory_.c_str());
  return false;
}

bool CoreInstaller::checkUnpackedCore() {
  std::string text;
  zenno::Version version;
  const char* problem = nullptr;
  std::string versionFile = joinPath(installDirectory_, zenno::VERSION_FILE_NAME);
  if (!isRegularFile(versionFile) || !readSmallFile(versionFile, text))
    problem = "no readable version.txt";
  else if (!version.parse(text) || version.numbers().empty())
    problem = "no version in version.txt";
  else if (!isRegularFile(joinPath(installDirectory_, zenno::STARTUP_SCRIPT)))
    problem = "no startup script";
  if (!problem) return true;
  INSTALLCORE_LOG(log_)("The package is no Core (%s): %s", problem, installDirectory_.c_str());
  return false;
}

bool CoreInstaller::writeCoreIni() {
  ++coreIniWrites_;
  std::string path = zenno::getCoreIniPath();
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(&temporary[0]);
  if (fd < 0) {
    INSTALLCORE_LOG(log_)("Unable to open file %s, error %d.", temporary.c_str(), errno);
    return false;
  }
  // Synced before the rename: after a crash "core.ini" is the old or the
  // whole new one.
  bool written = writeAll(fd, "[install]\nlocation=" + installDirectory_ + "\n") && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    INSTALLCORE_LOG(log_)("Unable to write file %s, error %d.", temporary.c_str(), error);
    unlink(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    INSTALLCORE_LOG(log_)("Unable to replace %s, error %d.", path.c_str(), errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

void CoreInstaller::finishUnpack(bool unpacked) {
  if (!unpacked || !checkUnpackedCore()) {
    failInstall();
    return;
  }
  // Listed before the switch, while "core.ini" still names the old Core.
  PathStack old = findOldCores();
  if (!writeCoreIni()) {
    failInstall();
    return;
  }
  INSTALLCORE_LOG(log_)("core.ini now names %s.", installDirectory_.c_str());
  INSTALLCORE_LOG(log_)("Delete old Core directories.");
  deleteOldFiles(old, true);
}

void CoreInstaller::failInstall() {
  if (!madeInstallDirectory_) {
    endInstall(false);
    return;
  }
  madeInstallDirectory_ = false;
  INSTALLCORE_LOG(log_)("Removing the unfinished Core directory %s.", installDirectory_.c_str());
  deleteOldFiles(std::make_shared<std::vector<std::string>>(1, installDirectory_), false);
}

}  // namespace installer

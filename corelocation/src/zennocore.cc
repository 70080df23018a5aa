/*
 * Finds the Core's directory and, from it, the startup script and the version. The script and
 * version lookups both ask getCoreDirectory, which tries "core.ini" first and the included
 * directory second. Nothing is cached: each call reads "core.ini" again under its lock, so a
 * changed location takes effect at the next call. Failures are reported through the return value,
 * and many of them also leave a line in the log.
 */
#include "corelocation/zennocore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <boost/regex.hpp>

#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"
#include "orvellib/textutil.h"

namespace zenno {

const char STARTUP_SCRIPT[] = "Code/orvel/startup.py";
const char VERSION_FILE_NAME[] = "version.txt";
const char kCoreIniName[] = "core.ini";
const char kIncludedCoreName[] = "Core";

namespace {

using orvellib::osutil::joinPath;
using orvellib::textutil::strip;

// Opens `path` read-only holding an exclusive advisory lock for as long as the
// descriptor stays open; waits while another holder keeps it.
int openLocked(const std::string& path) {
  int fd;
  // A signal can interrupt either call, above all flock while it waits for another holder, so
  // EINTR means try again. Any other error ends in -1 with no descriptor left open.
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int rc;
  do {
    rc = flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string getCoreIniPath() {
  std::string plugin = orvellib::orvel_paths::getPluginDirectory();
  if (plugin.empty()) return std::string();
  return joinPath(plugin, kCoreIniName);
}

// Writes `directory` only when a location is found, so on false the caller's value is unchanged.
// If the setting occurs more than once, the last one wins.
bool getCoreDirectoryFromIni(std::string& directory) {
  std::string path = getCoreIniPath();
  // Without a plug-in directory there is no "core.ini" and so no installed
  // Core; reporting success here would hand callers no directory.
  if (path.empty()) return false;
  int fd = openLocked(path);
  if (fd < 0) return false;
  // Once fdopen succeeds the stream owns the descriptor, and fclose closes both; only on failure
  // must it be closed here.
  FILE* file = fdopen(fd, "r");
  if (!file) {
    close(fd);
    return false;
  }
  static const boost::regex section_pattern("\\[([^\\]]*)\\]");
  static const boost::regex setting_pattern("(\\w+)\\s*=\\s*(.*)");
  std::string section;
  bool found = false;
  char buffer[1024];
  int number = 0;
  while (fgets(buffer, sizeof buffer, file)) {
    ++number;
    std::string line = strip(buffer);
    boost::smatch match;
    // The pattern must match the whole stripped line. A section line sets the context for the
    // settings after it, so a "location" before "[install]" or under another section is passed
    // over silently.
    if (boost::regex_match(line, match, section_pattern)) {
      section = strip(match[1].str());
    } else if (boost::regex_match(line, match, setting_pattern)) {
      if (section == "install" && match[1].str() == "location") {
        directory = strip(match[2].str());
        found = true;
      }
    } else if (!line.empty()) {
      // A broken file falls back to the included Core; the log must say why.
      ORVELLIB_LOG(orvellib::dlog)
      ("Ignoring line %d of %s: neither a [section] nor a setting.", number, path.c_str());
    }
  }
  // Closing the stream also drops the lock, which was held across the whole read so that a writer
  // taking the same lock cannot change the file midway.
  fclose(file);
  if (!found) {
    ORVELLIB_LOG(orvellib::dlog)
    ("Ignoring %s: it names no location in an [install] section.", path.c_str());
  }
  return found;
}

// An installed location is returned as written, without a look at the disk; only the included
// directory is tested for existence.
bool getCoreDirectory(std::string& directory, bool allowIncluded) {
  if (getCoreDirectoryFromIni(directory)) return true;
  if (!allowIncluded) return false;
  std::string candidate = orvellib::orvel_paths::getIncludedCoreDirectory();
  if (!candidate.empty() && orvellib::osutil::pathExists(candidate)) {
    ORVELLIB_LOG(orvellib::dlog)("Found an included Core directory: %s", candidate.c_str());
    directory = candidate;
    return true;
  }
  ORVELLIB_LOG(orvellib::dlog)("No included Core directory exists at: %s", candidate.c_str());
  return false;
}

std::string findStartupScript() {
  std::string directory;
  if (!getCoreDirectory(directory, true)) return std::string();
  std::string base = joinPath(directory, STARTUP_SCRIPT);
  // The suffixes turn "startup.py" into "startup.pyc" and "startup.pyo". The order matters: the
  // source file wins when several exist.
  for (const std::string& candidate : {base, base + "c", base + "o"}) {
    if (orvellib::osutil::pathExists(candidate)) {
      ORVELLIB_LOG(orvellib::dlog)("Found startup script: %s", candidate.c_str());
      return candidate;
    }
    ORVELLIB_LOG(orvellib::dlog)
    ("Haven't found startup script yet, looked for: %s", candidate.c_str());
  }
  ORVELLIB_LOG(orvellib::dlog)("Failed to find startup script.");
  return std::string();
}

// Reads just the first line. A missing file leaves `version` untouched, but a badly formed line
// leaves it empty, and an empty version equals every other, so the result must be checked before
// comparing.
bool getCoreVersion(Version& version) {
  std::string directory;
  if (!getCoreDirectory(directory, true)) return false;
  std::string path = joinPath(directory, VERSION_FILE_NAME);
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    ORVELLIB_LOG(orvellib::dlog)("Version file does not exist: %s", path.c_str());
    return false;
  }
  char line[256];
  bool have_line = fgets(line, sizeof line, file) != nullptr;
  fclose(file);
  if (!have_line || !version.parse(line)) {
    ORVELLIB_LOG(orvellib::dlog)("Version file has bad format: %s", path.c_str());
    return false;
  }
  return true;
}

}  // namespace zenno

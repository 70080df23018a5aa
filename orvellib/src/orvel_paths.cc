#include "orvellib/orvel_paths.h"

#include <sys/stat.h>

#include <vector>

#include "orvellib/log.h"
#include "orvellib/mutex.h"
#include "orvellib/osutil.h"
#include "platform/directories.h"

namespace orvellib {
namespace orvel_paths {

namespace {

const char kMakerName[] = "Orvel";
const char kPluginName[] = "Plugin";
const char kLocalData[] = "local.dat";
const char kCacheName[] = "Cache";

// The writable directory, fixed for the process once it has been found.
struct WritableCache {
  Mutex_posix mutex;
  std::string directory;
  bool found = false;
};

WritableCache& writableCache() {
  static WritableCache cache;
  return cache;
}

// Modification time in whole seconds; false when the file cannot be examined.
bool modificationTime(const std::string& path, time_t& seconds) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  seconds = info.st_mtime;
  return true;
}

// The newest "local.dat" below `pluginDirectory`, or "" when there is none or
// one of them cannot be examined. Links are not followed: one would bring a
// file from outside into the data directory.
std::string newestLocalData(const std::string& pluginDirectory) {
  std::vector<std::string> found;
  bool searched = osutil::findFilesIf(
      pluginDirectory, [](const std::string& path) { return osutil::basename(path) == kLocalData; },
      found, false, osutil::Links::Skip);
  if (!searched) return std::string();
  std::string newest;
  time_t newestTime = 0;
  for (const std::string& path : found) {
    time_t seconds;
    if (!modificationTime(path, seconds)) return std::string();
    if (seconds > newestTime) {
      newest = path;
      newestTime = seconds;
    }
  }
  return newest;
}

}  // namespace

std::string getPlatformWritableDirectory() { return platform::userDataDirectory(); }

std::string getWritableDirectory() {
  WritableCache& cache = writableCache();
  {
    Synchronized lock(cache.mutex);
    if (cache.found) return cache.directory;
    cache.directory = getPlatformWritableDirectory();
    cache.found = !cache.directory.empty();
    if (cache.found) return cache.directory;
  }
  dlog.log("Failed to find writable directory.");
  return std::string();
}

std::string getOrvelDirectory() {
  const std::string writable = getWritableDirectory();
  // Joined onto "", the name would become "/Orvel" at the root.
  return writable.empty() ? std::string() : osutil::joinPath(writable, kMakerName);
}

std::string getPluginDirectory() {
  const std::string writable = getWritableDirectory();
  if (writable.empty()) return "";
  const std::string plugin = osutil::joinPath(writable, kMakerName, kPluginName);
  if (osutil::pathExists(plugin)) {
    // The client's data, logs and mail store live here: a folder that an
    // older version or the umask left open to others is closed on every look.
    osutil::restrictToOwner(osutil::joinPath(writable, kMakerName));
    osutil::restrictToOwner(plugin);
    return plugin;
  }
  dlog.log("getPluginDirectory: Plugin directory \"%s\" does not exist, will create it.",
           plugin.c_str());
  if (!osutil::pathIsDir(writable)) {
    dlog.log(
        "getPluginDirectory: Plugin directory tree parent \"%s\" does not exist, returning "
        "failure.",
        writable.c_str());
    return "";
  }
  if (!osutil::makeDirs(plugin)) {
    dlog.log("getPluginDirectory: Unable to create plugin directory.");
    return "";
  }
  return plugin;
}

bool cleanOrvelDirectory() {
  const std::string maker = getOrvelDirectory();
  // Without a maker directory every path below would be relative to "/" or
  // the working directory; there is nothing of ours to clean.
  if (maker.empty()) return true;
  const std::string kept = osutil::joinPath(maker, kLocalData);

  if (osutil::pathExists(kept) && !osutil::deleteTree(kept)) return false;

  const std::string newest = newestLocalData(osutil::joinPath(maker, kPluginName));
  if (!newest.empty()) osutil::rename(newest, kept);

  bool result = true;
  if (osutil::pathIsAbsolute(maker)) {
    std::vector<std::string> entries;
    if (osutil::listDir(maker, entries)) {
      for (const std::string& entry : entries) {
        if (entry == kLocalData || entry == kCacheName) continue;
        if (!osutil::deleteTree(osutil::joinPath(maker, entry))) result = false;
      }
    }
  }

  if (osutil::pathExists(kept)) {
    const std::string plugin = getPluginDirectory();
    if (!plugin.empty()) {
      const std::string localDir = osutil::joinPath(plugin, ".orvel", "local", "local-0");
      if (osutil::makeDirs(localDir)) osutil::rename(kept, osutil::joinPath(localDir, kLocalData));
    }
  }
  return result;
}

std::string getIncludedComponentsDirectory() { return platform::resourcesDirectory(); }

std::string getIncludedCoreDirectory() { return platform::includedCoreDirectory(); }

std::string getDesktopDirectory() { return platform::userDesktopDirectory(); }

}  // namespace orvel_paths
}  // namespace orvellib

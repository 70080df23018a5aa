// The XDG base and user directories, and the install tree's resources.
#include "platform/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace platform {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// The XDG specifications ignore relative values.
std::string absoluteEnvironment(const char* name) {
  std::string value = environment(name);
  return isAbsolute(value) ? value : std::string();
}

std::string homeDirectory() { return absoluteEnvironment("HOME"); }

// mkdir -p with 0700 for what is created, as the XDG base-directory rules
// ask for a missing data directory (a fresh account has no ~/.local/share yet).
bool makeDirectories(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash)))
    return false;
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// One value of user-dirs.dirs: "$HOME/rest" or "/absolute", in double quotes,
// with backslash escapes. "" when the line does not have that form.
std::string userDirValue(const std::string& quoted, const std::string& home) {
  if (quoted.size() < 2 || quoted.front() != '"') return std::string();
  std::string value;
  size_t i = 1;
  for (; i < quoted.size() && quoted[i] != '"'; ++i) {
    if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
    value += quoted[i];
  }
  if (i == quoted.size()) return std::string();  // no closing quote
  if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
    return home.empty() ? std::string() : home + value.substr(5);
  }
  return isAbsolute(value) ? value : std::string();
}

// The value of `key` ("XDG_DESKTOP_DIR") in user-dirs.dirs, or "".
std::string fromUserDirs(const std::string& key, const std::string& home) {
  std::string config = absoluteEnvironment("XDG_CONFIG_HOME");
  if (config.empty()) {
    if (home.empty()) return std::string();
    config = home + "/.config";
  }
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  std::string found;
  const std::string assignment = key + "=";
  while (std::getline(file, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, assignment.size(), assignment) != 0)
      continue;
    size_t end = line.find_last_not_of(" \t\r");
    // The last assignment wins, as when the shell reads the file.
    const size_t valueStart = start + assignment.size();
    std::string value = userDirValue(line.substr(valueStart, end + 1 - valueStart), home);
    if (!value.empty()) found = value;
  }
  return found;
}

// A folder of user-dirs.dirs, else `fallback` in the home.
std::string userDirectory(const std::string& key, const char* fallback) {
  const std::string home = homeDirectory();
  std::string directory = fromUserDirs(key, home);
  if (!directory.empty()) return directory;
  return home.empty() ? std::string() : home + "/" + fallback;
}

std::mutex program_mutex;
std::string program_path;  // setProgramPath's; empty: the running executable

std::string executablePath() {
  {
    std::lock_guard<std::mutex> lock(program_mutex);
    if (!program_path.empty()) return program_path;
  }
  std::string buffer(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", &buffer[0], buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return std::string();
  buffer.resize(length);
  return buffer;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string userDataDirectory() {
  std::string directory = absoluteEnvironment("XDG_DATA_HOME");
  if (directory.empty()) {
    const std::string home = homeDirectory();
    if (home.empty()) return std::string();
    directory = home + "/.local/share";
  }
  // A directory that cannot be made is still the answer; its users find out
  // when they look inside.
  makeDirectories(directory);
  return directory;
}

std::string userDesktopDirectory() { return userDirectory("XDG_DESKTOP_DIR", "Desktop"); }

std::string userDownloadDirectory() { return userDirectory("XDG_DOWNLOAD_DIR", "Downloads"); }

namespace {

// <prefix> of an installation holding `executable`, with `below` appended;
// "" for an executable elsewhere.
std::string installationPath(const std::string& executable, const char* below) {
  size_t slash = executable.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  const std::string directory = executable.substr(0, slash);
  // Helpers sit in <prefix>/lib/zenno, programs in <prefix>/bin.
  for (const char* suffix : {"/lib/zenno", "/bin"}) {
    if (endsWith(directory, suffix)) {
      return directory.substr(0, directory.size() - std::char_traits<char>::length(suffix)) + below;
    }
  }
  return std::string();
}

}  // namespace

std::string resourcesDirectoryFor(const std::string& executable) {
  return installationPath(executable, "/share/zenno");
}

std::string includedCoreDirectoryFor(const std::string& executable) {
  return installationPath(executable, "/lib/zenno/Core");
}

void setProgramPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(program_mutex);
  program_path = path;
}

std::string resourcesDirectory() {
  const std::string chosen = absoluteEnvironment("ZENNO_RESOURCES_DIR");
  return chosen.empty() ? resourcesDirectoryFor(executablePath()) : chosen;
}

std::string includedCoreDirectory() {
  // Resources of the caller's choosing hold their own Core.
  const std::string chosen = absoluteEnvironment("ZENNO_RESOURCES_DIR");
  return chosen.empty() ? includedCoreDirectoryFor(executablePath()) : chosen + "/Core";
}

}  // namespace platform

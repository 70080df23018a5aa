#include "served_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scheme/served_folders.h"

namespace {

// The path with every link and dot resolved; "" when it does not exist.
std::string resolved(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::string();
  std::string result(real);
  free(real);
  return result;
}

// The first named piece of a served path: its folder.
std::string folderOf(const std::string& decodedPath) {
  size_t start = decodedPath.find_first_not_of("/");
  while (start != std::string::npos && decodedPath.compare(start, 2, "./") == 0)
    start = decodedPath.find_first_not_of("/", start + 2);
  if (start == std::string::npos) return std::string();
  return decodedPath.substr(start, decodedPath.find('/', start) - start);
}

}  // namespace

FILE* openServedFile(const std::string& pluginDirectory, const std::string& decodedPath) {
  if (!zenno_scheme::isServedPath(decodedPath)) return nullptr;
  const std::string folderName = folderOf(decodedPath);
  // The folder itself may be a link (an installation's choice); what lies in
  // it may not lead out of it.
  const std::string folder = resolved(pluginDirectory + "/" + folderName);
  const std::string file = resolved(pluginDirectory + decodedPath);
  if (folder.empty() || file.size() <= folder.size() + 1 ||
      file.compare(0, folder.size() + 1, folder + "/") != 0)
    return nullptr;
  if (!zenno_scheme::isServedPath("/" + folderName + file.substr(folder.size()))) return nullptr;

  // The resolved name has no link left to follow; one put there since is refused.
  int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE* stream = fdopen(fd, "rb");
  if (!stream) close(fd);
  return stream;
}

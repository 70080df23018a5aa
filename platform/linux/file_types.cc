#include "platform/file_types.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// As much of the start as GIO's sniffing looks at.
const size_t kSniffBytes = 4096;

// The first bytes of a regular file; none for anything else (a FIFO would
// block the reader).
std::string firstBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd == -1) return std::string();
  std::string data(kSniffBytes, '\0');
  struct stat info;
  ssize_t length = 0;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) length = ::read(fd, &data[0], data.size());
  ::close(fd);
  data.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return data;
}

bool mayRun(const char* type, const std::string& data, mode_t mode) {
  if (S_ISREG(mode) && (mode & 0111)) return true;
  if (g_content_type_is_a(type, "application/x-desktop")) return true;
  if (!g_content_type_can_be_executable(type)) return false;
  // GIO says yes for every text type, since any text may be a script; a
  // letter opens in an editor, a script may be run.
  if (!g_content_type_is_a(type, "text/plain")) return true;
  return g_content_type_is_a(type, "application/x-executable") || data.compare(0, 2, "#!") == 0;
}

}  // namespace

FileKind examineFile(const std::string& path) {
  FileKind kind;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return kind;
  kind.found = true;
  const std::string data = firstBytes(path);
  gchar* type = g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(data.data()),
                                     data.size(), nullptr);
  kind.contentType = type ? type : "application/octet-stream";
  kind.mayRun = mayRun(kind.contentType.c_str(), data, info.st_mode);
  gchar* description = g_content_type_get_description(kind.contentType.c_str());
  kind.description = description ? description : kind.contentType;
  g_free(description);
  g_free(type);
  return kind;
}

}  // namespace platform

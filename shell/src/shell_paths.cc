/*
 * Turns the program's own location, the user's home directory and text from the command line into
 * page URLs and directories. Installed files are looked up relative to the running executable, so
 * an installed tree keeps working wherever it is placed. Local paths go through one
 * percent-encoder on their way to a file: URL, while text that already has a scheme passes
 * unchanged. A page that is not found gives an empty string or the caller's default.
 */
#include "shell_paths.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

namespace zenno_shell {

namespace {

// The first colon decides: "mailto:x" has a scheme, "dir/a:b" fails at the slash and is a path. A
// file called "notes:1" counts as a URL unless written "./notes:1".
bool HasScheme(const std::string& s) {
  size_t colon = s.find(':');
  if (colon == std::string::npos || colon < 2) return false;  // "C:" style paths are no URLs
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
  }
  return std::isalpha(static_cast<unsigned char>(s[0])) != 0;
}

// Percent-encodes what may not stand in a file: URL's path.
std::string FileURL(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // The bytes must be unsigned, or c >> 4 would be a negative index from 0x80 on. A space becomes
  // %20, and a "%" in a file name becomes %25, so it is not read as an escape.
  for (unsigned char c : path) {
    if (std::isalnum(c) ||
        std::string("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string::npos) {
      url.push_back(static_cast<char>(c));
    } else {
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  return url;
}

}  // namespace

std::string ProgramDirectory(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe;
  if (n > 0) {
    // readlink writes no terminating null, so the length has to come from n.
    exe.assign(buf, static_cast<size_t>(n));
  } else if (argv0) {
    char* real = realpath(argv0, nullptr);
    if (real) {
      exe = real;
      free(real);
    }
  }
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

std::string DefaultWebExtensionDirectory(const char* argv0) {
  return ProgramDirectory(argv0) + "/../lib/zenno/web-extensions";
}

std::string DefaultPageURL(const char* argv0) {
  std::string share = ProgramDirectory(argv0) + "/../share/zenno";
  for (const char* page : {"/demo/index.html", "/pages/hello.html"}) {
    // realpath fails for a missing file, so it also serves as the existence test; the demo page
    // wins when both are there.
    char* real = realpath((share + page).c_str(), nullptr);
    if (real) {
      std::string path = real;
      free(real);
      return FileURL(path);
    }
  }
  return std::string();
}

std::string InstalledClientPageURL(const std::string& plugin_directory) {
  struct stat st;
  if (plugin_directory.empty() ||
      stat((plugin_directory + "/client/index.html").c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::string();
  }
  return "zenno:///file/client/index.html";
}

std::string ClientStartPage(const std::string& default_url) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return default_url;
  std::ifstream file(std::string(home) + "/zenno.url");
  std::string line;
  static const char kBlank[] = " \t\r\n";
  while (std::getline(file, line)) {
    size_t first = line.find_first_not_of(kBlank);
    if (first == std::string::npos) continue;
    // For "  a.html " first is 2 and the last non-blank is 7, so 6 characters are kept. A relative
    // path here is resolved against the working directory, not the home directory.
    return PageURL(line.substr(first, line.find_last_not_of(kBlank) - first + 1));
  }
  return default_url;
}

std::string PageURL(const std::string& url_or_path) {
  if (HasScheme(url_or_path)) return url_or_path;
  std::string path = url_or_path;
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
  }
  char* real = realpath(path.c_str(), nullptr);
  if (real) {
    path = real;
    free(real);
  }
  // A missing file is reported by the load itself (exit status 2).
  return FileURL(path);
}

}  // namespace zenno_shell

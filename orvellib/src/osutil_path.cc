// Path arithmetic on strings; nothing here touches the file system.
#include <boost/regex.hpp>

#include "orvellib/osutil.h"
#include "orvellib/textutil.h"

namespace orvellib {
namespace osutil {

namespace {

// Adds a slash only where none ends the path: "a" and "a/" both give "a/b" for the part "b". A
// slash at the start of the part is kept, so an absolute part does not replace the path.
void appendPart(std::string& path, const std::string& part) {
  if (path.empty() || path.back() != '/') path += '/';
  path += part;
}

}  // namespace

std::string joinPath(const std::string& a, const std::string& b) {
  std::string path = a;
  appendPart(path, b);
  return path;
}

std::string joinPath(const std::string& a, const std::string& b, const std::string& c) {
  std::string path = joinPath(a, b);
  appendPart(path, c);
  return path;
}

std::string joinPath(const std::string& a, const std::string& b, const std::string& c,
                     const std::string& d) {
  std::string path = joinPath(a, b, c);
  appendPart(path, d);
  return path;
}

// Cuts at the last slash: "a//b" gives "a" and "b", the doubled slash being stripped from the
// head, and "a/b/" gives "a/b" and an empty tail. Without a slash the whole path is the tail.
void splitPath(const std::string& path, std::string& head, std::string& tail) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    head.clear();
    tail = path;
    return;
  }
  tail = path.substr(slash + 1);
  head = path.substr(0, slash);
  if (head.find_first_not_of('/') != std::string::npos) head = textutil::rstrip(head, "/");
}

// There are no drives in these paths, so drive is always empty.
void splitDrive(const std::string& path, std::string& drive, std::string& rest) {
  drive.clear();
  rest = path;
}

std::string basename(const std::string& path) {
  std::string head, tail;
  splitPath(path, head, tail);
  return tail;
}

std::string dirname(const std::string& path) {
  std::string head, tail;
  splitPath(path, head, tail);
  return head;
}

std::string normPath(const std::string& path) {
  static const boost::regex separator("/+");
  std::vector<std::string> parts;
  // Trailing slashes go first, or split would add an empty last part. The slash of "/a" gives an
  // empty first part, which puts it back when the parts are joined.
  textutil::split(textutil::rstrip(path, "/"), parts, separator);

  // The parts before i are settled. For "a/./b/../c" the "." is erased, then "b" and ".." go
  // together and i steps back to 1, where "c" now stands: "a/c".
  size_t i = 0;
  while (i < parts.size()) {
    if (parts[i] == ".") {
      parts.erase(parts.begin() + i);
    } else if (parts[i] != "..") {
      ++i;
    } else if (i == 0) {
      break;  // leading ".." cannot be resolved; they stay
    } else if (parts[i - 1] != "..") {
      parts.erase(parts.begin() + i - 1, parts.begin() + i + 1);
      --i;
    } else {
      if (--i == 0) break;
    }
  }
  std::string result = textutil::join(parts.begin(), parts.end(), "/");
  return result.empty() ? "." : result;
}

std::string normPathCase(const std::string& path) { return path; }

bool pathIsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// Climbs by whole components, so "/x/yz" is not under "/x/y": it goes on to "/x" and then to the
// empty string, which ends the loop. A path counts as under itself.
bool pathIsUnder(const std::string& path, const std::string& root) {
  std::string normalised = normPath(path);
  const std::string normalisedRoot = normPath(root);
  while (!normalised.empty() && normalised != normalisedRoot) normalised = dirname(normalised);
  return normalised == normalisedRoot;
}

}  // namespace osutil
}  // namespace orvellib

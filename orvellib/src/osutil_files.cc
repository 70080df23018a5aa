// File-system operations. None of them throws; failures keep errno.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <utility>

#include "orvellib/osutil.h"
#include "orvellib/textutil.h"

namespace orvellib {
namespace osutil {

// access follows links, so a dangling link counts as absent.
bool pathExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool pathIsDir(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Works from the top down by recursion: for "a/b/c" it first makes sure of "a/b", which in turn
// makes sure of "a". The recursion ends at a path that exists or at one whose dirname is empty,
// such as "a". New directories get mode 0700, less what the umask takes.
bool makeDirs(const std::string& path) {
  if (pathExists(path)) return true;
  // "a/b/" names the directory "a/b"; creating "a/b" and then "a/b/" would
  // fail on the second step.
  if (path.size() > 1 && path.back() == '/' && path.find_first_not_of('/') != std::string::npos)
    return makeDirs(textutil::rstrip(path, "/"));
  const std::string head = dirname(path);
  if (!head.empty() && !makeDirs(head)) return false;
  return mkdir(path.c_str(), 0700) == 0;
}

// Returns false only when chmod fails: a missing path or another user's file counts as nothing to
// do. lstat keeps a link from leading to its target; links, sockets and devices fall into the last
// branch and stay untouched.
bool restrictToOwner(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || info.st_uid != geteuid()) return true;
  mode_t wanted;
  if (S_ISDIR(info.st_mode)) {
    wanted = 0700;
  } else if (S_ISREG(info.st_mode)) {
    wanted = 0600;
  } else {
    return true;
  }
  // Only access is taken away: a file the owner may not write stays so.
  const mode_t current = info.st_mode & 07777;
  // The mask can only clear bits: a file of 0644 becomes 0600, one of 0400 stays 0400, and a
  // directory of 02755 becomes 0700. An unchanged mode needs no chmod.
  const mode_t tightened = current & wanted;
  return tightened == current || chmod(path.c_str(), tightened) == 0;
}

// Unlike the overload for a path, this one looks at no file type and keeps the owner's execute
// bit: 0755 becomes 0700 here, where a regular file given by path ends at 0600.
bool restrictToOwner(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_uid != geteuid() || !(info.st_mode & 077)) return true;
  return fchmod(fd, info.st_mode & 0700) == 0;
}

bool deleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool deleteDir(const std::string& path) { return rmdir(path.c_str()) == 0; }

// Depth first, since rmdir takes only an empty directory. The first failure ends the work, and
// what was deleted before it stays deleted.
bool deleteTree(const std::string& given) {
  // "link/" would make lstat look through the link.
  const std::string path =
      given.find_first_not_of('/') == std::string::npos ? given : textutil::rstrip(given, "/");
  struct stat info;
  // lstat: a link to a directory is removed as the link itself.
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return deleteFile(path);
  std::vector<std::string> entries;
  if (!listDir(path, entries)) return false;
  for (const std::string& entry : entries) {
    if (!deleteTree(joinPath(path, entry))) return false;
  }
  return deleteDir(path);
}

// An existing file at the target is replaced in one step; a target on another file system fails
// with EXDEV.
bool rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Gives bare names in the order of readdir, which is not sorted. The old content of out is gone
// even when the directory cannot be opened.
bool listDir(const std::string& dir, std::vector<std::string>& out) {
  out.clear();
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return false;
  while (struct dirent* entry = readdir(stream)) {
    // Copied at once, because the next readdir may overwrite the entry.
    const std::string name = entry->d_name;
    if (name != "." && name != "..") out.push_back(name);
  }
  closedir(stream);
  return true;
}

namespace {

// Holds references to the arguments of findFilesIf, so an object must not outlive that call.
class FileSearch {
 public:
  FileSearch(const std::string& root, const std::function<bool(const std::string&)>& predicate,
             std::vector<std::string>& out, bool relative, Links links)
      : root_(root), predicate_(predicate), out_(out), relative_(relative), links_(links) {}

  // An empty relativePath stands for the root. False means that a directory could not be listed;
  // it ends the whole search, and the matches found so far stay in out_.
  bool visit(const std::string& relativePath) {
    const std::string full = relativePath.empty() ? root_ : joinPath(root_, relativePath);
    struct stat info;
    // The root is followed even if it is a link; the caller's choice governs only what lies below
    // it.
    const bool follow = relativePath.empty() || links_ == Links::Follow;
    const bool known = (follow ? stat(full.c_str(), &info) : lstat(full.c_str(), &info)) == 0;
    // Reached only with lstat, as stat never reports a link: when links are not followed they are
    // skipped, not offered to the predicate.
    if (known && S_ISLNK(info.st_mode)) return true;
    if (known && S_ISDIR(info.st_mode)) {
      // Followed links may reach a directory again, even from inside
      // itself; it is searched once.
      if (!visited_.insert(std::make_pair(info.st_dev, info.st_ino)).second) return true;
      std::vector<std::string> entries;
      if (!listDir(full, entries)) return false;
      for (const std::string& entry : entries) {
        if (!visit(relativePath.empty() ? entry : joinPath(relativePath, entry))) return false;
      }
      return true;
    }
    // The predicate sees the full path whatever is stored: with root "r" it is asked about
    // "r/a/b", and a relative search stores "a/b".
    if (predicate_(full)) out_.push_back(relative_ ? relativePath : full);
    return true;
  }

 private:
  const std::string& root_;
  const std::function<bool(const std::string&)>& predicate_;
  std::vector<std::string>& out_;
  bool relative_;
  Links links_;
  std::set<std::pair<dev_t, ino_t>> visited_;
};

}  // namespace

bool findFilesIf(const std::string& root, const std::function<bool(const std::string&)>& predicate,
                 std::vector<std::string>& out, bool relative, Links links) {
  out.clear();
  return FileSearch(root, predicate, out, relative, links).visit(std::string());
}

}  // namespace osutil
}  // namespace orvellib

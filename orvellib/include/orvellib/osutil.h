// The environment, POSIX path arithmetic and file-system operations.
//
// Paths are UTF-8 byte strings with "/" as the only separator. File operations
// report failure by their result and leave errno as the system set it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "orvellib/exceptions.h"

namespace orvellib {
namespace osutil {

// The variable's value; throws no_such_item_exception when it is not set.
std::string getEnv(const std::string& name);
std::string getEnv(const std::string& name, const std::string& defaultValue);
bool putEnv(const std::string& name, const std::string& value);
// "errno <n>" for the calling thread's errno.
std::string getLastError();

// Appends each part, adding "/" before it unless the text so far ends with
// one: ("", "a") gives "/a", ("a/", "b") "a/b", ("a", "/b") "a//b".
std::string joinPath(const std::string& a, const std::string& b);
std::string joinPath(const std::string& a, const std::string& b, const std::string& c);
std::string joinPath(const std::string& a, const std::string& b, const std::string& c,
                     const std::string& d);

// Splits at the last "/": "/a/b" gives ("/a", "b"), "a//b" ("a", "b"), "/a"
// ("", "a"), "//a" ("/", "a"), "a/" ("a", ""), "a" ("", "a").
void splitPath(const std::string& path, std::string& head, std::string& tail);
// There are no drives: `drive` is empty and `rest` the path.
void splitDrive(const std::string& path, std::string& drive, std::string& rest);
std::string basename(const std::string& path);  // tail of splitPath
std::string dirname(const std::string& path);   // head of splitPath

// Removes "." components and "x/.." pairs, collapses repeated slashes and a
// trailing slash; leading ".." stay. "" gives ".".
std::string normPath(const std::string& path);
std::string normPathCase(const std::string& path);  // unchanged
bool pathIsAbsolute(const std::string& path);
// Whether the normalised path equals the normalised root or lies below it.
// A relative path is never under an absolute root.
bool pathIsUnder(const std::string& path, const std::string& root);

bool pathExists(const std::string& path);  // anything at all, links followed
bool pathIsDir(const std::string& path);   // a directory, links followed

// Creates the missing directories of `path` with permissions 0700. True when
// the path already exists, whatever it is.
bool makeDirs(const std::string& path);
// Takes group and other access away from a directory (to 0700) or a regular
// file (to 0600) that this user owns; a link, or what another user owns, is
// left as it is. False only when a change was needed and failed.
bool restrictToOwner(const std::string& path);
// The same for a file this process has open: what an older version or the
// umask left readable by others becomes the owner's alone (0600 at most).
bool restrictToOwner(int fd);
bool deleteFile(const std::string& path);
bool deleteDir(const std::string& path);  // an empty directory
// Deletes a file, or a directory with everything below it, stopping at the
// first failure. Symbolic links are removed, never followed.
bool deleteTree(const std::string& path);
// Replaces an existing target file.
bool rename(const std::string& from, const std::string& to);

// The entry names of `dir` (not "." and ".."), in the system's order; false
// when the directory cannot be opened.
bool listDir(const std::string& dir, std::vector<std::string>& out);

// How findFilesIf treats the symbolic links below its root (the root itself
// is always followed).
enum class Links { Follow, Skip };

// Every non-directory below `root` (or `root` itself when it is not a
// directory) for which `predicate(full path)` is true, as paths relative to
// root or as full paths. Links to directories are followed, or with
// Links::Skip every link is left out, neither entered nor given to the
// predicate; a directory met again (same device and inode) is not entered
// twice. False when a directory cannot be listed; `out` then holds what was
// found so far.
bool findFilesIf(const std::string& root, const std::function<bool(const std::string&)>& predicate,
                 std::vector<std::string>& out, bool relative, Links links = Links::Follow);

}  // namespace osutil
}  // namespace orvellib

/*
 * Keeps one temporary directory per process, made by the first testHome() call and named in the
 * environment. A TestHome copies its path and on destruction deletes what is inside but not the
 * root, so the variables, set just once, stay valid.
 */
#include "testsupport/test_home.h"

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "testsupport/scratch.h"

namespace scratch {

namespace {

// Never destroyed, so that it outlives every other static; removed at exit.
TempDir* s_home = nullptr;

void removeHome() { s_home->remove(); }

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

}  // namespace

const std::string& testHome() {
  if (!s_home) {
    s_home = new TempDir();
    const std::string& root = s_home->path();
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("ZENNO_RESOURCES_DIR", (root + "/resources").c_str(), 1);
    std::atexit(removeHome);
  }
  // Runs on each call, since ~TestHome deletes "data" too; where it still exists, mkdir merely
  // fails.
  mkdir((s_home->path() + "/data").c_str(), 0700);
  return s_home->path();
}

TestHome::~TestHome() {
  // Paths are gathered first, so nothing is deleted while readdir is still walking the directory.
  std::vector<std::string> children;
  if (DIR* dir = opendir(root_.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") children.push_back(root_ + "/" + name);
    }
    closedir(dir);
  }
  for (const std::string& child : children)
    nftw(child.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace scratch

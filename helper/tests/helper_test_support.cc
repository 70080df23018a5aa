#include "helper_test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "install/renderer_install.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"

namespace helper_test {

using orvellib::osutil::joinPath;

void writeFile(const std::string& path, const std::string& text) {
  orvellib::osutil::makeDirs(orvellib::osutil::dirname(path));
  scratch::writeFile(path, text);
}

namespace {

// One root for the whole process: the writable directory, once found, is kept
// for the life of the process. Never destroyed, so that it outlives every
// other static; removed at exit.
scratch::TempDir* s_root = nullptr;

void removeRoot() { s_root->remove(); }

}  // namespace

const std::string& testRoot() {
  if (!s_root) {
    s_root = new scratch::TempDir();
    const std::string& root = s_root->path();
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", joinPath(root, "data").c_str(), 1);
    setenv("ZENNO_RESOURCES_DIR", joinPath(root, "resources").c_str(), 1);
    std::atexit(removeRoot);
  }
  orvellib::osutil::makeDirs(joinPath(s_root->path(), "data"));
  return s_root->path();
}

TempHome::TempHome() : root_(testRoot()) {}

// Each test starts from an empty home.
TempHome::~TempHome() {
  std::vector<std::string> entries;
  orvellib::osutil::listDir(root_, entries);
  for (const std::string& entry : entries) orvellib::osutil::deleteTree(joinPath(root_, entry));
}

std::string TempHome::plugin() const { return orvellib::orvel_paths::getPluginDirectory(); }

std::string TempHome::browserLog() const { return readFile(joinPath(plugin(), "zenno-browser.log")); }

SavedStdio::SavedStdio() : out_(dup(STDOUT_FILENO)), err_(dup(STDERR_FILENO)) {}

SavedStdio::~SavedStdio() {
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(out_, STDOUT_FILENO);
  dup2(err_, STDERR_FILENO);
  close(out_);
  close(err_);
}

PageTest::PageTest()
    : renderer_(new cef_testkit::TestRenderer(new ZennoApp())),
      browser_(renderer_->CreateBrowser("http://localhost/app/index.html")),
      frame_(browser_->GetMainFrame()) {}

PageTest::~PageTest() {
  // The pending install is process-wide; the next test must start idle.
  if (installPending()) callInstallCompletionCallback(false);
}

}  // namespace helper_test

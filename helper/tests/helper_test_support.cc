#include "helper_test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <fstream>
#include <sstream>

#include "app/appfuncs.h"
#include "install/renderer_install.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"

namespace helper_test {

using orvellib::osutil::joinPath;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
  orvellib::osutil::makeDirs(orvellib::osutil::dirname(path));
  std::ofstream(path, std::ios::binary) << text;
}

namespace {

// One root for the whole process: the writable directory, once found, is kept
// for the life of the process.
std::string s_root;

void removeRoot() { orvellib::osutil::deleteTree(s_root); }

}  // namespace

const std::string& testRoot() {
  if (s_root.empty()) {
    char name[] = "/tmp/zenno-helper-test-XXXXXX";
    s_root = mkdtemp(name);
    setenv("HOME", s_root.c_str(), 1);
    setenv("XDG_DATA_HOME", joinPath(s_root, "data").c_str(), 1);
    setenv("ZENNO_RESOURCES_DIR", joinPath(s_root, "resources").c_str(), 1);
    std::atexit(removeRoot);
  }
  orvellib::osutil::makeDirs(joinPath(s_root, "data"));
  return s_root;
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

std::string pageURL(const std::string& path) {
  // The process's start page: an earlier test may have set one in debug mode.
  const std::string start = AppGetStartPage();
  const std::string::size_type slash = start.find('/', start.find("//") + 2);
  return start.substr(0, slash) + path;
}

PageTest::PageTest()
    : renderer_(new cef_testkit::TestRenderer(new ZennoApp())),
      browser_(renderer_->CreateBrowser(pageURL("/app/index.html"))),
      frame_(browser_->GetMainFrame()) {}

PageTest::~PageTest() {
  // The pending install is process-wide; the next test must start idle.
  if (installPending()) callInstallCompletionCallback(false);
}

}  // namespace helper_test

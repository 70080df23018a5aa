#include "helper_test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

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

TempHome::TempHome() {
  char name[] = "/tmp/zenno-helper-test-XXXXXX";
  root_ = mkdtemp(name);
  setenv("HOME", root_.c_str(), 1);
  setenv("XDG_DATA_HOME", joinPath(root_, "data").c_str(), 1);
  setenv("ZENNO_RESOURCES_DIR", joinPath(root_, "resources").c_str(), 1);
}

TempHome::~TempHome() { orvellib::osutil::deleteTree(root_); }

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

}  // namespace helper_test

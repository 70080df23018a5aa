#include "helper_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/appfuncs.h"
#include "install/renderer_install.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"

namespace helper_test {

using orvellib::osutil::joinPath;

void writeFile(const std::string& path, const std::string& text) {
  orvellib::osutil::makeDirs(orvellib::osutil::dirname(path));
  scratch::writeFile(path, text);
}

std::string TempHome::plugin() const { return orvellib::orvel_paths::getPluginDirectory(); }

std::string TempHome::browserLog() const {
  return readFile(joinPath(plugin(), "zenno-browser.log"));
}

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
    : renderer_(new runtime::testkit::TestRenderer(new ZennoApp())),
      browser_(renderer_->CreateBrowser(pageURL("/app/index.html"))),
      frame_(browser_->GetMainFrame()) {}

PageTest::~PageTest() {
  // The pending install is process-wide; the next test must start idle.
  if (installPending()) callInstallCompletionCallback(false);
}

}  // namespace helper_test

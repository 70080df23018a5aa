// A home of the tests' own for code that finds the application's directories
// once per process: one temporary directory serves as HOME, XDG_DATA_HOME
// (its "data") and ZENNO_RESOURCES_DIR (its "resources") for the rest of the
// process, and is removed at exit.
#pragma once

#include <string>

namespace scratch {

// The root, made and set in the environment on first use; "data" exists.
const std::string& testHome();

// One test's use of the home: it starts as it is and is emptied when the
// object goes, so that the next test starts from nothing.
class TestHome {
 public:
  TestHome() : root_(testHome()) {}
  ~TestHome();
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

}  // namespace scratch

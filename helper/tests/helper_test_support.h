// Shared pieces of the helper's unit tests: a home and data directory of the
// test's own, file helpers, and pages with the helper's application object in
// the runtime's in-process render environment.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/zenno_app.h"
#include "render_test_kit.h"
#include "testsupport/scratch.h"
#include "testsupport/test_home.h"

namespace helper_test {

// A URL of the start page's origin, whose pages are the client's own:
// pageURL("/app/index.html").
std::string pageURL(const std::string& path);

// One row of a table test: an input (often a call in a page) and what it gives.
struct TextCase {
  const char* input;
  const char* expected;
};

using scratch::readFile;
// Makes the missing parent directories first.
void writeFile(const std::string& path, const std::string& text);

// The test's home (HOME, XDG_DATA_HOME and the resources directory, emptied
// when the object goes) and the helper's places in it.
class TempHome : public scratch::TestHome {
 public:
  // The plug-in directory inside it (created).
  std::string plugin() const;
  // The process log's text.
  std::string browserLog() const;
};

// Keeps the test's standard output and error: the first browser of the
// helper sends both to a log file.
class SavedStdio {
 public:
  SavedStdio();
  ~SavedStdio();

 private:
  int out_;
  int err_;
};

// One browser whose pages get the helper's objects.
class PageTest : public ::testing::Test {
 protected:
  PageTest();
  ~PageTest() override;
  // String(result) of `code` in the main frame, or "exception: " + message.
  std::string eval(const std::string& code) { return renderer_->EvalString(frame_, code); }
  std::string eval(CefRefPtr<CefFrame> frame, const std::string& code) {
    return renderer_->EvalString(frame, code);
  }
  // String(result) of the expression `code`, or "Error: " and the message it
  // threw.
  std::string call(const std::string& code) {
    return eval("(function(){ try { return String(" + code +
                "); } catch (e) {"
                " return 'Error: ' + e.message; } })()");
  }

  SavedStdio stdio_;
  TempHome home_;
  std::unique_ptr<runtime::testkit::TestRenderer> renderer_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
};

}  // namespace helper_test

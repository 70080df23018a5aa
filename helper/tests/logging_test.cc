// The process log follows the browsers of the process, and a render process's
// standard output and error go to their own log.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/appfuncs.h"
#include "app/zenno_app.h"
#include "corehost_test_support.h"
#include "helper_test_support.h"
#include "objects/page_log.h"
#include "orvellib/log.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"

namespace {

using helper_test::readFile;
using orvellib::osutil::joinPath;

// The mask drops the file type bits and keeps the permission bits, so a regular file's 0100600
// gives 0600. A path that stat() cannot read gives -1, which equals no mode a test expects.
int modeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// The umask most sessions have, which would leave a new file readable by all.
class CommonUmask {
 public:
  // umask() sets the new mask and returns the one it replaces. With 022, a file created with mode
  // 0666 ends up 0644. The mask belongs to the whole process, so the destructor must put the old
  // one back for later tests.
  CommonUmask() : old_(umask(022)) {}
  ~CommonUmask() { umask(old_); }

 private:
  mode_t old_;
};

// The search goes on one character after the start of each match, so overlapping matches count:
// "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Logging, OpensWithTheFirstBrowserAndClosesWithTheLast) {
  helper_test::SavedStdio stdio;
  helper_test::TempHome home;
  runtime::testkit::TestRenderer renderer(new ZennoApp());
  const std::string log = joinPath(home.plugin(), "zenno-browser.log");

  CefRefPtr<CefBrowser> first = renderer.CreateBrowser();
  CefRefPtr<CefBrowser> second = renderer.CreateBrowser();
  EXPECT_TRUE(orvellib::dlog.isOpen());
  EXPECT_EQ(1u, count(readFile(log), "Start logging."));
  EXPECT_NE(std::string::npos, readFile(log).find("AppStartLogging ("));

  renderer.DestroyBrowser(first);
  // One browser is still alive, so the log must stay open.
  EXPECT_TRUE(orvellib::dlog.isOpen());
  EXPECT_EQ(0u, count(readFile(log), "Stop logging."));
  renderer.DestroyBrowser(second);
  EXPECT_FALSE(orvellib::dlog.isOpen());
  EXPECT_EQ(1u, count(readFile(log), "Stop logging."));

  // Standard output and error went to their file, unbuffered, in order.
  std::fputs("to stdout\n", stdout);
  std::fputs("to stderr\n", stderr);
  // Both browsers are gone by now, so the redirection outlasts the closing of the log. Nothing is
  // flushed before this read, so text held in a stdio buffer would be absent from it.
  EXPECT_EQ("to stdout\nto stderr\n", readFile(joinPath(home.plugin(), "zenno-render-out.log")));

  // A later browser opens the log again, appending.
  CefRefPtr<CefBrowser> third = renderer.CreateBrowser();
  EXPECT_TRUE(orvellib::dlog.isOpen());
  // One line comes from the first opening and one from this; a log truncated on opening would hold
  // only 1.
  EXPECT_EQ(2u, count(readFile(log), "Start logging."));
  renderer.DestroyBrowser(third);
  EXPECT_FALSE(orvellib::dlog.isOpen());
}

TEST(Logging, AnOutputLogLeftReadableIsTightened) {
  helper_test::SavedStdio stdio;
  helper_test::TempHome home;
  const std::string out = joinPath(home.plugin(), "zenno-render-out.log");
  helper_test::writeFile(out, "older\n");
  ASSERT_EQ(0, chmod(out.c_str(), 0644));
  AppStartLogging(PID_RENDERER);
  AppStopLogging();
  struct stat info;
  ASSERT_EQ(0, stat(out.c_str(), &info));
  // The mode passed when opening applies only to a file being created. This one existed as 0644,
  // and opening it would not by itself change that.
  EXPECT_EQ(0600u, info.st_mode & 07777);
}

TEST(Logging, AFailedRedirectionIsLoggedByRedirectOutput) {
  helper_test::SavedStdio stdio;
  helper_test::TempHome home;
  const std::string out = joinPath(home.plugin(), "zenno-render-out.log");
  // A directory at the log's path makes opening it for writing fail, even for root.
  ASSERT_TRUE(orvellib::osutil::makeDirs(out));
  AppStartLogging(PID_RENDERER);
  AppStopLogging();
  const std::string log = readFile(joinPath(home.plugin(), "zenno-browser.log"));
  // EISDIR, each as a line of RedirectOutput.
  for (const char* line : {"RedirectOutput (", "): Unable to redirect stdout, error 21.",
                           "): Unable to redirect stderr, error 21."}) {
    EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
  }
  // There is one line for each stream; the searches above would also pass with repeated lines.
  EXPECT_EQ(2u, count(log, "RedirectOutput ("));
}

TEST(Logging, OtherProcessesLogToTheFrameLogAndKeepTheirOutput) {
  helper_test::SavedStdio stdio;
  helper_test::TempHome home;
  AppStartLogging(PID_BROWSER);
  EXPECT_TRUE(orvellib::dlog.isOpen());
  AppStopLogging();
  EXPECT_FALSE(orvellib::dlog.isOpen());
  EXPECT_NE(std::string::npos,
            readFile(joinPath(home.plugin(), "zenno-frame.log")).find("Stop logging."));
  EXPECT_FALSE(orvellib::osutil::pathExists(joinPath(home.plugin(), "zenno-render-out.log")));
  EXPECT_FALSE(orvellib::osutil::pathExists(joinPath(home.plugin(), "zenno-browser.log")));
}

TEST(Logging, AnUnmatchedStopDoesNotKeepTheLogClosedForever) {
  helper_test::SavedStdio stdio;
  helper_test::TempHome home;
  // If a stop with nothing open took a counter from 0 to -1, the next start would only bring it
  // back to 0 and leave the log closed.
  AppStopLogging();
  AppStartLogging(PID_BROWSER);
  EXPECT_TRUE(orvellib::dlog.isOpen());
  AppStopLogging();
  EXPECT_FALSE(orvellib::dlog.isOpen());
}

TEST(PageLogFile, OneThePageLogCreatesIsOwnerOnly) {
  helper_test::TempHome home;
  CommonUmask umask022;
  // Each of these modes creates a missing file. Every mode gets its own name, such as
  // "page-a+.log", because "wx" fails on a file that exists.
  for (const char* mode : {"a", "w", "a+", "w+", "ab", "wx"}) {
    SCOPED_TRACE(mode);
    const std::string path = joinPath(home.plugin(), std::string("page-") + mode + ".log");
    ASSERT_TRUE(writePageLog("line", path, mode, false));
    // Under umask 022 a plain fopen() would create the file as 0666 less 022, that is 0644.
    EXPECT_EQ(0600, modeOf(path));
    EXPECT_EQ("line\n", readFile(path));
  }
  // A file of the page's choosing that exists keeps its permissions; a mode
  // that does not create makes nothing.
  const std::string existing = joinPath(home.plugin(), "shared.log");
  helper_test::writeFile(existing, "first\n");
  ASSERT_EQ(0, chmod(existing.c_str(), 0644));
  ASSERT_TRUE(writePageLog("second", existing, "a", false));
  EXPECT_EQ(0644, modeOf(existing));
  EXPECT_EQ("first\nsecond\n", readFile(existing));
  // "wx" refuses a file that exists, and "r+" needs one that does, so both writes fail.
  EXPECT_FALSE(writePageLog("x", existing, "wx", false));
  EXPECT_FALSE(writePageLog("x", joinPath(home.plugin(), "absent.log"), "r+", false));
  EXPECT_FALSE(orvellib::osutil::pathExists(joinPath(home.plugin(), "absent.log")));
}

// The Core's output log, made new at every start of the Core: owner-only even
// when an older one was readable by others.
class CoreOutputLogTest : public helper_test::PageTest {};

TEST_F(CoreOutputLogTest, IsOwnerOnly) {
  if (!corehost_test::installEchoCore(orvellib::orvel_paths::getIncludedComponentsDirectory()))
    GTEST_SKIP() << "no assembled Core in ZENNO_BUILD_DIR";
  CommonUmask umask022;
  const std::string log = joinPath(home_.plugin(), "python-debug.log");
  helper_test::writeFile(log, "an older run\n");
  ASSERT_EQ(0, chmod(log.c_str(), 0644));
  // The && sends the message only when startup() returned a true value, so "true" here covers both
  // calls.
  ASSERT_EQ("true", eval("var core = _zenno.createModule('core'), answered = false;"
                         "core.startup(function () { answered = true; }, function () {},"
                         "             '', '', false, false) && core.sendMessage('op', '', 1)"));
  // The answer reaches the page through the renderer's tasks, so each round runs those and then
  // sleeps 10 ms. After 500 rounds, about 5 seconds plus the time the tasks take, the wait gives
  // up and the assertion below fails.
  for (int i = 0; i < 500 && eval("answered") != "true"; ++i) {
    renderer_->RunUntilIdle();
    usleep(10000);
  }
  ASSERT_EQ("true", eval("answered"));
  EXPECT_EQ(0600, modeOf(log));
  EXPECT_EQ(std::string::npos, readFile(log).find("an older run"));
  eval("core.disconnect()");
  renderer_->RunUntilIdle();
}

}  // namespace

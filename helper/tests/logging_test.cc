// The process log follows the browsers of the process, and a render process's
// standard output and error go to their own log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/appfuncs.h"
#include "app/zenno_app.h"
#include "helper_test_support.h"
#include "orvellib/log.h"
#include "orvellib/osutil.h"

namespace {

using helper_test::readFile;
using orvellib::osutil::joinPath;

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Logging, OpensWithTheFirstBrowserAndClosesWithTheLast) {
  helper_test::SavedStdio stdio;
  helper_test::TempHome home;
  cef_testkit::TestRenderer renderer(new ZennoApp());
  const std::string log = joinPath(home.plugin(), "zenno-browser.log");

  CefRefPtr<CefBrowser> first = renderer.CreateBrowser();
  CefRefPtr<CefBrowser> second = renderer.CreateBrowser();
  EXPECT_TRUE(orvellib::dlog.isOpen());
  EXPECT_EQ(1u, count(readFile(log), "Start logging."));
  EXPECT_NE(std::string::npos, readFile(log).find("AppStartLogging ("));

  renderer.DestroyBrowser(first);
  EXPECT_TRUE(orvellib::dlog.isOpen());
  EXPECT_EQ(0u, count(readFile(log), "Stop logging."));
  renderer.DestroyBrowser(second);
  EXPECT_FALSE(orvellib::dlog.isOpen());
  EXPECT_EQ(1u, count(readFile(log), "Stop logging."));

  // Standard output and error went to their file, unbuffered, in order.
  std::fputs("to stdout\n", stdout);
  std::fputs("to stderr\n", stderr);
  EXPECT_EQ("to stdout\nto stderr\n", readFile(joinPath(home.plugin(), "zenno-render-out.log")));

  // A later browser opens the log again, appending.
  CefRefPtr<CefBrowser> third = renderer.CreateBrowser();
  EXPECT_TRUE(orvellib::dlog.isOpen());
  EXPECT_EQ(2u, count(readFile(log), "Start logging."));
  renderer.DestroyBrowser(third);
  EXPECT_FALSE(orvellib::dlog.isOpen());
}

TEST(Logging, AFailedRedirectionIsLoggedByRedirectOutput) {
  helper_test::SavedStdio stdio;
  helper_test::TempHome home;
  const std::string out = joinPath(home.plugin(), "zenno-render-out.log");
  ASSERT_TRUE(orvellib::osutil::makeDirs(out));
  AppStartLogging(PID_RENDERER);
  AppStopLogging();
  const std::string log = readFile(joinPath(home.plugin(), "zenno-browser.log"));
  // EISDIR, each as a line of RedirectOutput.
  for (const char* line : {"RedirectOutput (", "): Unable to redirect stdout, error 21.",
                           "): Unable to redirect stderr, error 21."}) {
    EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
  }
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
  AppStopLogging();
  AppStartLogging(PID_BROWSER);
  EXPECT_TRUE(orvellib::dlog.isOpen());
  AppStopLogging();
  EXPECT_FALSE(orvellib::dlog.isOpen());
}

}  // namespace

// The application unit: debug switch and start page, command line and
// settings, and shutdown without a user.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "app/appfuncs.h"
#include "app/debug_settings.h"
#include "core/check_version.h"
#include "helper_test_support.h"
#include "orvellib/log.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"

namespace {

using helper_test::TempHome;
using orvellib::osutil::joinPath;

const char kDefault[] = "https://default.example/mail";

// The process log on a file of the test's own while it exists.
class LogFile {
 public:
  explicit LogFile(const TempHome& home) : path_(joinPath(home.root(), "test.log")) {
    orvellib::dlog.open(path_);
  }
  ~LogFile() { orvellib::dlog.close(); }
  std::string text() const { return helper_test::readFile(path_); }

 private:
  std::string path_;
};

TEST(DebugSettings, ReadsTheFirstNonBlankLineOfZennoUrl) {
  TempHome home;
  const std::string file = joinPath(home.root(), "zenno.url");
  struct Case {
    bool exists;
    std::string content;
    bool debug;
    std::string page;
  };
  const Case cases[] = {
      {false, "", false, kDefault},
      {true, "", true, kDefault},
      {true, " \t\r\n\n   \n", true, kDefault},
      {true, "\n   https://dev.example/mail \r\nhttps://second.example/\n", true,
       "https://dev.example/mail"},
      {true, "http://one.example", true, "http://one.example"},
      // A line longer than a read arrives in pieces; the first piece counts.
      {true, std::string(1030, 'a') + "\n", true, std::string(1023, 'a')},
  };
  for (const Case& c : cases) {
    orvellib::osutil::deleteFile(file);
    if (c.exists) helper_test::writeFile(file, c.content);
    DebugSettings settings = initDebug(kDefault);
    EXPECT_EQ(c.debug, settings.isDebug) << c.content;
    EXPECT_EQ(c.page, settings.startPage) << c.content;
  }
}

TEST(DebugSettings, WithoutHomeDebugIsOffAndTheFailureIsLogged) {
  TempHome home;
  helper_test::writeFile(joinPath(home.root(), "zenno.url"), "https://dev.example/\n");
  LogFile log(home);
  std::string saved = getenv("HOME");
  unsetenv("HOME");
  DebugSettings settings = initDebug(kDefault);
  setenv("HOME", saved.c_str(), 1);
  EXPECT_FALSE(settings.isDebug);
  EXPECT_EQ(kDefault, settings.startPage);
  EXPECT_NE(std::string::npos,
            log.text().find("initDebug (")) << log.text();
  EXPECT_NE(std::string::npos, log.text().find(
                                   "Unable to get home drive/directory, exception: No such item: HOME"))
      << log.text();
}

TEST(DebugSettings, AreDecidedOncePerProcess) {
  TempHome home;
  const std::string file = joinPath(home.root(), "zenno.url");
  helper_test::writeFile(file, "https://first.example/\n");
  const std::string page = AppGetStartPage();
  const bool debug = AppIsDebug();
  helper_test::writeFile(file, "https://second.example/\n");
  EXPECT_EQ(page, AppGetStartPage());
  orvellib::osutil::deleteFile(file);
  EXPECT_EQ(debug, AppIsDebug());
  EXPECT_NE("https://second.example/", AppGetStartPage());
}

TEST(DebugSettings, TheBuiltInStartPageIsHttps) {
  EXPECT_EQ(0u, std::string(ZENNO_DEFAULT_START_PAGE).rfind("https://", 0));
  EXPECT_EQ(0u, std::string(ZENNO_BEACON_ENDPOINT).rfind("https://", 0));
}

TEST(Settings, CommandLineAndDefaults) {
  TempHome home;
  EXPECT_EQ(nullptr, AppGetCommandLine().get());  // a fresh process
  const char* plain[] = {"helper"};
  AppInitCommandLine(1, plain);
  ASSERT_TRUE(AppGetCommandLine().get());
  CefSettings settings;
  settings.remote_debugging_port = 1234;
  AppGetSettings(settings);
  EXPECT_EQ(joinPath(orvellib::orvel_paths::getOrvelDirectory(), "Cache"),
            settings.cache_path.ToString());
  // The port opens only in debug mode; otherwise it is off.
  EXPECT_EQ(AppIsDebug() ? 8088 : 0, settings.remote_debugging_port);
  EXPECT_TRUE(settings.no_sandbox);

  const char* switches[] = {"helper", "--cache-path=/var/cache/zenno",
                            "--remote-debugging-port=9222"};
  AppInitCommandLine(3, switches);
  CefSettings given;
  given.remote_debugging_port = 1234;
  AppGetSettings(given);
  EXPECT_EQ("/var/cache/zenno", given.cache_path.ToString());
  EXPECT_EQ(1234, given.remote_debugging_port);
  EXPECT_TRUE(given.no_sandbox);
}

TEST(Settings, DebugModeOpensTheDebuggingPort) {
  TempHome home;
  helper_test::writeFile(joinPath(home.root(), "zenno.url"), "");
  if (!AppIsDebug()) GTEST_SKIP() << "debug mode was decided earlier in this process";
  const char* plain[] = {"helper"};
  AppInitCommandLine(1, plain);
  CefSettings settings;
  AppGetSettings(settings);
  EXPECT_EQ(8088, settings.remote_debugging_port);
}

TEST(SettingsDeathTest, NeedTheCommandLineFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no command line yet
  CefSettings settings;
  EXPECT_DEATH(
      {
        if (AppGetCommandLine().get()) abort();
        AppGetSettings(settings);
      },
      "g_command_line\\.get\\(\\)");
}

TEST(Settings, BrowserSettingsDisablePluginsOnly) {
  CefBrowserSettings settings;
  AppDefaultBrowserSettings(settings);
  EXPECT_EQ(STATE_DISABLED, settings.plugins);
  EXPECT_EQ(STATE_DEFAULT, settings.javascript);
  EXPECT_EQ(STATE_DEFAULT, settings.web_security);
}

TEST(Shutdown, WithoutAUserQuitsAtOnce) {
  TempHome home;
  LogFile log(home);
  AppShutdown();
  AppSetUser("", "Shutdown", "key");
  AppShutdown();
  std::string text = log.text();
  EXPECT_EQ(std::string::npos, text.find("Sending Kissmetrics beacon."));
  size_t first = text.find("About to call AppQuitMessageLoop.");
  ASSERT_NE(std::string::npos, first);
  EXPECT_NE(std::string::npos, text.find("About to call AppQuitMessageLoop.", first + 1));
}

TEST(AppQueries, FixedAnswers) {
  EXPECT_EQ("", AppGetWorkingDirectory());
  EXPECT_EQ(nullptr, AppGetMainHwnd());
  EXPECT_FALSE(AppIsOffScreenRenderingEnabled());
  EXPECT_STREQ("1.0.185", zenno::kPluginVersion);
}

}  // namespace

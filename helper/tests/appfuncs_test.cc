// The application unit: debug switch and start page, and shutdown without a
// user.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "app/appfuncs.h"
#include "app/debug_settings.h"
#include "coreversion/check_version.h"
#include "helper_test_support.h"
#include "orvellib/log.h"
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
  EXPECT_NE(std::string::npos, log.text().find("initDebug (")) << log.text();
  EXPECT_NE(std::string::npos,
            log.text().find("Unable to get home drive/directory, exception: No such item: HOME"))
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

TEST(AppQueries, ThePluginVersionIsTheProjects) { EXPECT_STREQ("1.0.185", zenno::kPluginVersion); }

}  // namespace

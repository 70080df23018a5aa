// `zenno_cef`: its methods' argument checks, what they send to the browser
// process, and the page log with its rollover.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "functions_test_support.h"
#include "helper_test_support.h"
#include "objects/page_log.h"
#include "orvellib/osutil.h"

namespace {

using bridge_test::sentTexts;
using helper_test::PageTest;
using helper_test::readFile;
using helper_test::writeFile;
using orvellib::osutil::joinPath;

class FunctionsTest : public PageTest {
 protected:
  std::string path(const std::string& name) const { return joinPath(home_.root(), name); }
  // A file of `size` bytes (sparse: quick at ten megabytes).
  void makeFileOfSize(const std::string& file, long size) {
    writeFile(file, "");
    ASSERT_EQ(0, truncate(file.c_str(), size));
  }
  long sizeOf(const std::string& file) { return static_cast<long>(readFile(file).size()); }
  long sizeOnDisk(const std::string& file) {
    struct stat info;
    return stat(file.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
  }
  std::string logCall(const std::string& text, const std::string& file, const char* flag) {
    return call("zenno_cef.log('" + text + "', '" + file + "', 'a', " + flag + ")");
  }
};

TEST_F(FunctionsTest, HasItsSeventeenMethods) {
  EXPECT_EQ(
      "addSendEmailListener,addShowMessageListener,composerReady,deleteCredentials,flashIcon,"
      "getPassword,log,notify,setAsDefaultEmailClient,setCredentials,setNetworkTestSender,"
      "setOauthListener,shutdown,updateRecentMessages,updateUnreadCount,userLoggedIn,windowTitle",
      eval("Object.keys(zenno_cef).join()"));
}

TEST_F(FunctionsTest, ArgumentChecksComeFirstAndHaveNoEffect) {
  const helper_test::TextCase cases[] = {
      {"zenno_cef.notify('a', 'b', 'c', '7', 'd', 'e')",
       "Error: Type of argument 3 is incorrect - expected an integer."},
      {"zenno_cef.notify('a', 'b', 'c', 7, 'd')", "Error: Method does not take 5 parameters."},
      {"zenno_cef.notify('a', 'b', 'c', 7, 'd', 'e', 'f')",
       "Error: Method does not take 7 parameters."},
      {"zenno_cef.notify('a', 'b', 'c', 3000000000, 'd', 'e')",
       "Error: Argument 3 is out of range - should be a signed integer."},
      {"zenno_cef.notify('a', 'b', 'c', 7, 'd', 5)",
       "Error: Type of argument 5 is incorrect - expected a string."},
      {"zenno_cef.userLoggedIn('u', 'e')", "Error: Method does not take 2 parameters."},
      {"zenno_cef.userLoggedIn('u', 'e', 1)",
       "Error: Type of argument 2 is incorrect - expected a string."},
      {"zenno_cef.log('x', 'p', 'a')", "Error: Method does not take 3 parameters."},
      {"zenno_cef.log('x', 'p', 'a', 1)",
       "Error: Type of argument 3 is incorrect - expected an bool."},
      // A kind error of a declared position is reported before the excess.
      {"zenno_cef.log('x', 'p', 'a', 1, 2)",
       "Error: Type of argument 3 is incorrect - expected an bool."},
      {"zenno_cef.updateUnreadCount(1.5)",
       "Error: Type of argument 0 is incorrect - expected an integer."},
      {"zenno_cef.updateUnreadCount()", "Error: Method does not take 0 parameters."},
      {"zenno_cef.deleteCredentials(1)",
       "Error: Type of argument 0 is incorrect - expected a string."},
      {"zenno_cef.setCredentials('a')", "Error: Method does not take 1 parameters."},
      {"zenno_cef.getPassword('a', 'b')", "Error: Method does not take 2 parameters."},
      {"zenno_cef.flashIcon('yes')", "Error: Type of argument 0 is incorrect - expected an bool."},
      {"zenno_cef.composerReady(1)", "Error: Type of argument 0 is incorrect - expected an bool."},
      {"zenno_cef.shutdown(true)", "Error: Method does not take 1 parameters."},
      {"zenno_cef.setAsDefaultEmailClient(0)", "Error: Method does not take 1 parameters."},
      {"zenno_cef.addSendEmailListener(function () {}, 1)",
       "Error: Method does not take 2 parameters."},
      {"zenno_cef.addShowMessageListener('f')",
       "Error: Type of argument 0 is incorrect - excpected a function reference."},
      {"zenno_cef.setNetworkTestSender()", "Error: Method does not take 0 parameters."},
      {"zenno_cef.setOauthListener({})",
       "Error: Type of argument 0 is incorrect - excpected a function reference."},
      {"zenno_cef.windowTitle('t')", "Error: Method does not take 1 parameters."},
      {"zenno_cef.updateRecentMessages(1, 2, 3)", "undefined"},
      {"zenno_cef.updateRecentMessages()", "undefined"},
  };
  for (const helper_test::TextCase& c : cases) EXPECT_EQ(c.expected, call(c.input)) << c.input;
  EXPECT_TRUE(renderer_->TakeSentMessages().empty());
  EXPECT_EQ(std::string::npos, home_.browserLog().find("userLoggedIn called"));
}

TEST_F(FunctionsTest, RequestsGoToTheBrowserOfThePage) {
  renderer_->Run(frame_,
                 "zenno_cef.notify('New mail', 'From Ann', 'Hello \u20ac', -7, 'uid-1', 'INBOX');"
                 "zenno_cef.updateUnreadCount(5);"
                 "zenno_cef.updateUnreadCount(-3);"
                 "zenno_cef.flashIcon(true);"
                 "zenno_cef.windowTitle('Sign in', 'https://accounts.example/o?code=1');"
                 "zenno_cef.setAsDefaultEmailClient();"
                 "zenno_cef.shutdown();");
  const std::vector<runtime::testkit::SentMessage> sent = renderer_->TakeSentMessages();
  const std::vector<std::string> expected = {
      "Zenno.CreateNotification.Request('New mail', 'From Ann', 'Hello \xE2\x82\xAC', -7, "
      "'uid-1', 'INBOX')",
      "Zenno.SetBadge.Request(5)",
      // Forwarded as given: the browser process decides that it clears.
      "Zenno.SetBadge.Request(-3)",
      "Zenno.FlashIcon.Request(true)",
      "Zenno.OAuthToken.Request('Sign in', 'https://accounts.example/o?code=1')",
      "Zenno.SetAsDefaultMailClient.Request()",
      "Zenno.Shutdown.Request()",
  };
  EXPECT_EQ(expected, sentTexts(sent));
  for (const runtime::testkit::SentMessage& one : sent) {
    EXPECT_EQ(browser_->GetIdentifier(), one.browser_id);
  }
  EXPECT_NE(std::string::npos,
            home_.browserLog().find("title = Sign in, url = https://accounts.example/o?code=1"));
  // The first browser sent standard output to the render output log.
  EXPECT_NE(std::string::npos, readFile(joinPath(home_.plugin(), "zenno-render-out.log"))
                                   .find("setAsDefaultEmailClient has been called.\n"));
}

TEST_F(FunctionsTest, UserLoggedInLogsTheUserButNeverTheKey) {
  EXPECT_EQ("undefined", call("zenno_cef.userLoggedIn('ann@example.org', 'quit', 'k-s3cr3t')"));
  const std::string log = home_.browserLog();
  EXPECT_NE(std::string::npos, log.find("ann@example.org"));
  EXPECT_NE(std::string::npos, log.find("quit"));
  EXPECT_EQ(std::string::npos, log.find("k-s3cr3t"));
}

TEST_F(FunctionsTest, PageLogAppendsOneLinePerCall) {
  const std::string file = path("page.log");
  EXPECT_EQ("true", logCall("hello", file, "false"));
  EXPECT_EQ("true", logCall("second \u00e9", file, "true"));
  const std::string text = readFile(file);
  const std::regex expected(
      "hello\n\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} [+-]\\d+\\d\\d\\] "
      "second \xC3\xA9\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
  // A page's text is written as it is, even with a zero character in it.
  EXPECT_EQ("true", call("zenno_cef.log('a\\u0000b', '" + file + "', 'w', false)"));
  EXPECT_EQ(std::string("a\0b\n", 4), readFile(file));
}

TEST_F(FunctionsTest, PageLogFailuresReturnFalse) {
  const std::string existing = path("existing.log");
  writeFile(existing, "kept\n");
  const std::string readOnly = "zenno_cef.log('x', '" + existing + "', 'r', false)";
  const std::string badMode = "zenno_cef.log('x', '" + existing + "', 'q', false)";
  const helper_test::TextCase cases[] = {
      {"zenno_cef.log('x', '', 'a', false)", "false"},
      {"zenno_cef.log('x', '/nonexistent-dir/x.log', 'a', false)", "false"},
      // Nothing can be written through a read-only mode ...
      {readOnly.c_str(), "false"},
      // ... nor onto a full device (seen only when the line is flushed).
      {"zenno_cef.log('x', '/dev/full', 'a', false)", "false"},
      {badMode.c_str(), "false"},
  };
  for (const helper_test::TextCase& c : cases) EXPECT_EQ(c.expected, call(c.input)) << c.input;
  EXPECT_EQ("kept\n", readFile(existing));
  EXPECT_NE(std::string::npos,
            home_.browserLog().find("zenno_cef.log called, but no path specified for log file"));
}

TEST_F(FunctionsTest, PageLogRollsOverAtTenMillionBytes) {
  const std::string file = path("page.log");
  makeFileOfSize(file, 9999999);
  EXPECT_EQ("true", logCall("under", file, "false"));
  EXPECT_EQ(9999999 + 6, sizeOf(file));  // appended: the size is tested before writing

  makeFileOfSize(file, 10000000);
  writeFile(file + ".1", "one\n");
  writeFile(file + ".2", "two\n");
  writeFile(file + ".3", "three\n");
  EXPECT_EQ("true", logCall("fresh", file, "false"));
  EXPECT_EQ("fresh\n", readFile(file));
  EXPECT_EQ(10000000, sizeOf(file + ".1"));
  EXPECT_EQ("one\n", readFile(file + ".2"));
  EXPECT_EQ("two\n", readFile(file + ".3"));
  EXPECT_FALSE(orvellib::osutil::pathExists(file + ".4"));
  const std::string log = home_.browserLog();
  EXPECT_NE(std::string::npos, log.find("File is too big so updating rollover files"));
  EXPECT_NE(std::string::npos, log.find("Renaming " + file + ".2 to " + file + ".3"));
  // The rollover's reasons go to the process log, never into the page log.
  EXPECT_EQ(std::string::npos, readFile(file).find("Renaming"));
}

TEST_F(FunctionsTest, EveryAppendingModeRollsOverByTheFilesSize) {
  // "a+" opens with the position at the start, where ftell would read 0.
  for (const char* mode : {"a", "ab", "a+", "a+b", "ab+"}) {
    SCOPED_TRACE(mode);
    const std::string file = path(std::string("mode-") + mode + ".log");
    makeFileOfSize(file, 10000000);
    EXPECT_EQ("true", call("zenno_cef.log('fresh', '" + file + "', '" + mode + "', false)"));
    EXPECT_EQ("fresh\n", readFile(file));
    EXPECT_EQ(10000000, sizeOnDisk(file + ".1"));
  }
  // Only where a line lands at the end: "r+" writes at the start, and
  // rolling a file over for it would move the file it names away.
  const std::string file = path("update.log");
  makeFileOfSize(file, 10000000);
  EXPECT_EQ("true", call("zenno_cef.log('first', '" + file + "', 'r+', false)"));
  EXPECT_FALSE(orvellib::osutil::pathExists(file + ".1"));
  EXPECT_EQ(10000000, sizeOnDisk(file));
}

TEST_F(FunctionsTest, APathFromThePageCannotWriteALineOfItsOwnIntoTheProcessLog) {
  const std::string forged = "[12/31/2026 10:00:00.000 +000 >0x1] forged";
  const std::string file = path("x\n" + forged);
  makeFileOfSize(file, 10000000);
  EXPECT_EQ("true", call("zenno_cef.log('x', '" + file.substr(0, file.find('\n')) + "\\n" + forged +
                         "', 'a', false)"));
  const std::string log = home_.browserLog();
  EXPECT_EQ(std::string::npos, log.find("\n" + forged)) << log;
  EXPECT_NE(std::string::npos, log.find("Renaming " + path("x\\n" + forged))) << log;
}

TEST_F(FunctionsTest, RolloverOfALoneFileLogsEachMissingGeneration) {
  const std::string file = path("lone.log");
  makeFileOfSize(file, 10000001);
  EXPECT_EQ("true", logCall("x", file, "true"));
  EXPECT_EQ(10000001, sizeOf(file + ".1"));
  const std::string log = home_.browserLog();
  const std::vector<std::string> lines = {
      "Log file " + file + ".3 does not exist",
      "Log file " + file + ".2 does not exist",
      "Log file " + file + ".1 does not exist",
      "Renaming " + file + " to " + file + ".1",
  };
  size_t at = 0;
  for (const std::string& line : lines) {
    at = log.find(line, at);
    ASSERT_NE(std::string::npos, at) << line << " in order in\n" << log;
  }
}

TEST_F(FunctionsTest, RolloverThatChangesNothingWritesNothing) {
  // Its generations' names are one character too long for the file system:
  // none exists and the live file cannot be renamed.
  const std::string file = path(std::string(254, 'g'));
  makeFileOfSize(file, 10000000);
  EXPECT_EQ("false", logCall("lost", file, "false"));
  EXPECT_EQ(10000000, sizeOf(file));
  EXPECT_NE(std::string::npos, home_.browserLog().find("Failed to rename " + file + " to "));
}

// Sets TZ for one scope and puts the previous value back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(PageLogTimeStamp, FormatsTheLocalTimeWithItsZone) {
  const helper_test::TextCase zones[] = {
      {"UTC0", "+000"}, {"CET-1", "+100"},   {"IST-5:30", "+530"},
      {"EST5", "-500"}, {"NST3:30", "-330"}, {"LINT-14", "+1400"},
  };
  const std::regex shape(
      "\\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\\d|3[01]) ([01]\\d|2[0-3]):[0-5]\\d:"
      "[0-5]\\d\\.\\d{3} [+-]\\d{3,4}");
  for (const helper_test::TextCase& zone : zones) {
    ZoneScope scope(zone.input);
    const std::string stamp = getTimeStamp();
    EXPECT_TRUE(std::regex_match(stamp, shape)) << stamp;
    EXPECT_EQ(zone.expected, stamp.substr(24)) << zone.input;
    // The fields are the local time of that zone.
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char hour[4];
    strftime(hour, sizeof hour, "%H", &local);
    if (local.tm_min != 59) {
      EXPECT_EQ(hour, stamp.substr(11, 2)) << zone.input;
    }
  }
}

}  // namespace

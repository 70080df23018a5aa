/*
 * Checks the log through real files: a test opens a Log on a scratch path, writes with writeln,
 * mark, log or the code loggers, then reads the file back to check prefix, text, permissions and
 * rotation. The fixture pins the zone to UTC, and the rotation tests depend on that, because
 * textForLineOf computes exact line lengths for a four-character zone field. configure takes the
 * maximum size first and the number of backups second. The final test works without the fixture on
 * the shared dlog, so it opens and closes that log itself.
 */
#include "orvellib/log.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include "log_test_support.h"
#include "orvellib/check.h"
#include "orvellib/code_logger.h"
#include "orvellib/exceptions.h"
#include "testsupport/scratch.h"

namespace {

// The seconds of the clock the log reads; time() may come from a coarser
// clock that is still in the previous second.
time_t logClockSeconds() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return now.tv_sec;
}

using logtest::lines;
using logtest::textForLineOf;
using logtest::textOf;
using orvellib::Log;
using scratch::ScopedEnv;
using scratch::TempDir;

class LogTest : public ::testing::Test {
 protected:
  // The C library keeps its own copy of the zone, so setting TZ has no dependable effect on local
  // time until tzset() runs. The members are constructed before SetUp and destroyed after
  // TearDown, so both calls run while tz_ is in force.
  void SetUp() override { tzset(); }
  void TearDown() override { tzset(); }

  ScopedEnv tz_{"TZ", std::string("UTC0")};
  TempDir dir_;
  // Member order matters: path_ is built from dir_, and log_ comes last so that it is destroyed
  // before the directory that holds its file.
  const std::string path_ = dir_ / "test.log";
  Log log_;
};

TEST_F(LogTest, LineCarriesLocalTimeZoneAndThread) {
  // TZ strings count hours west of Greenwich, so the sign in the log is the opposite one: "CET-1"
  // is one hour ahead and gives "+100". The hours have no leading zero but the minutes have two
  // digits, so 5 h 30 min becomes "+530" and 13 h 45 min "+1345".
  const struct {
    const char* tz;
    char sign;
    int hours, minutes;
    const char* field;
  } zones[] = {
      {"UTC0", '+', 0, 0, "+000"},      {"CET-1", '+', 1, 0, "+100"},
      {"IST-5:30", '+', 5, 30, "+530"}, {"NST3:30", '-', 3, 30, "-330"},
      {"EST5", '-', 5, 0, "-500"},      {"ABC-13:45", '+', 13, 45, "+1345"},
  };
  // Groups 1 to 6 are month, day, year, hour, minute and second, 7 the milliseconds, 8 the zone, 9
  // the thread name and 10 the text. regex_match must consume the whole line, so extra characters
  // before the bracket also fail.
  const boost::regex format(
      R"(\[(\d\d)/(\d\d)/(\d{4}) (\d\d):(\d\d):(\d\d)\.(\d{3}) ([-+]\d+) >(0x[0-9a-f]+)\] (.*))");
  ASSERT_TRUE(log_.open(path_));
  for (const auto& zone : zones) {
    SCOPED_TRACE(zone.tz);
    ScopedEnv tz("TZ", std::string(zone.tz));
    tzset();

    struct tm local;
    unsigned ms;
    char sign;
    int hours, minutes;
    ASSERT_TRUE(Log::get_time(local, ms, sign, hours, minutes));
    EXPECT_EQ(sign, zone.sign);
    EXPECT_EQ(hours, zone.hours);
    EXPECT_EQ(minutes, zone.minutes);
    EXPECT_LT(ms, 1000u);

    // The clock is read on both sides of the write, so the logged second must lie between the two
    // values even when a second boundary passes in between.
    time_t before = logClockSeconds();
    ASSERT_TRUE(log_.writeln(std::string("zone ") + zone.tz));
    time_t after = logClockSeconds();

    boost::smatch m;
    const std::string line = lines(path_).back();
    ASSERT_TRUE(boost::regex_match(line, m, format)) << line;
    EXPECT_EQ(m[8], zone.field);
    EXPECT_EQ(m[9], orvellib::Thread_posix::getCurrentThreadName());
    EXPECT_EQ(m[10], std::string("zone ") + zone.tz);
    // The fields are local time in that zone: converting them back gives now.
    struct tm parsed = {};
    // struct tm counts months from 0 and years from 1900, while the log prints them as people
    // write them.
    parsed.tm_mon = std::stoi(m[1]) - 1;
    parsed.tm_mday = std::stoi(m[2]);
    parsed.tm_year = std::stoi(m[3]) - 1900;
    parsed.tm_hour = std::stoi(m[4]);
    parsed.tm_min = std::stoi(m[5]);
    parsed.tm_sec = std::stoi(m[6]);
    // A negative value lets mktime work out daylight saving itself. mktime reads the fields in the
    // zone loaded above, so this has to happen before tz goes out of scope.
    parsed.tm_isdst = -1;
    time_t written = mktime(&parsed);
    EXPECT_GE(written, before);
    EXPECT_LE(written, after);
  }
}

TEST_F(LogTest, TextIsWrittenUnchangedAndMarkIsEightyHyphens) {
  ASSERT_TRUE(log_.open(path_));
  // The explicit length is needed because the constructor without one would stop at the zero byte.
  // The "%s" shows that writeln does not treat its argument as a format.
  const std::string text("two\nlines, a %s and a \0 byte", 27);
  ASSERT_TRUE(log_.writeln(text));
  ASSERT_TRUE(log_.mark());
  ASSERT_TRUE(log_.log("n=%d s=%s", 42, "x"));
  const std::string content = scratch::readFile(path_);
  // Looking for the end of the prefix in front and the next line's bracket behind proves that
  // nothing was added, escaped or cut at either end of the text.
  EXPECT_NE(content.find("] " + text + "\n["), std::string::npos);
  const auto all = lines(path_);
  // The line feed inside the text splits it in two for lines(), so the mark is at index 2 and the
  // formatted line at index 3.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(textOf(all[2]), std::string(80, '-'));
  EXPECT_EQ(textOf(all[3]), "n=42 s=x");
}

TEST_F(LogTest, ClosedLogDropsLines) {
  EXPECT_FALSE(log_.writeln("before open"));
  EXPECT_FALSE(log_.close());
  ASSERT_TRUE(log_.open(path_));
  ASSERT_TRUE(log_.writeln("kept"));
  EXPECT_TRUE(log_.close());
  EXPECT_FALSE(log_.close());
  EXPECT_FALSE(log_.writeln("after close"));
  // open() does not create missing parent directories. After the failure the log is closed, so the
  // next writeln is refused and does not go to the earlier file.
  EXPECT_FALSE(log_.open(dir_ / "missing/dir/x.log"));
  EXPECT_FALSE(log_.writeln("after failed open"));
  const auto all = lines(path_);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(textOf(all[0]), "kept");
}

TEST_F(LogTest, FilesAreOwnerOnly) {
  // With an empty umask the mode seen on disk is the one the log asked for; a usual umask could
  // hide a mode that is too wide. The umask belongs to the whole process, so it is put back after
  // the last write.
  const mode_t old = umask(0);
  log_.configure(100, 1);
  ASSERT_TRUE(log_.open(path_));
  EXPECT_EQ(scratch::mode(path_), 0600);
  ASSERT_TRUE(log_.writeln(textForLineOf(60, 'a')));
  ASSERT_TRUE(log_.writeln(textForLineOf(60, 'b')));  // rotates and re-creates
  umask(old);
  EXPECT_EQ(scratch::mode(path_), 0600);
  EXPECT_EQ(scratch::mode(path_ + ".1"), 0600);
}

// Logs left readable by an older version, or made by hand, are the client's
// all the same: opening tightens the live file and its generations.
TEST_F(LogTest, OpeningTightensAnExistingLogAndItsGenerations) {
  // With two backups the log owns the live file, .1 and .2. The .3 file made below is one past
  // that range.
  const std::string files[] = {path_, path_ + ".1", path_ + ".2"};
  for (const std::string& file : files) {
    scratch::writeFile(file, "old\n");
    // The mode is set explicitly so that the starting point does not depend on the umask.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  }
  scratch::writeFile(path_ + ".3", "beyond the backups\n");
  ASSERT_EQ(chmod((path_ + ".3").c_str(), 0644), 0);
  log_.configure(1000, 2);
  ASSERT_TRUE(log_.open(path_));
  for (const std::string& file : files) EXPECT_EQ(scratch::mode(file), 0600) << file;
  // Not a generation of this log: left alone.
  EXPECT_EQ(scratch::mode(path_ + ".3"), 0644);
  ASSERT_TRUE(log_.writeln("appended"));
  EXPECT_EQ(textOf(lines(path_).back()), "appended");
}

// Writes lines of 60 bytes ('1', '2', ...) with a maximum size of 100, so that
// every line after the first rotates, and checks what each file holds.
TEST_F(LogTest, RotationKeepsTheConfiguredBackups) {
  const struct {
    int backups;
    std::vector<std::string> files;  // fills of path, .1, .2, .3; "" = no file
  } cases[] = {
      {2, {"5", "4", "3", ""}},
      {1, {"5", "4", "", ""}},
      {0, {"5", "", "", ""}},
      {-1, {"5", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backups);
    // A new directory for each case keeps a backup left by one case from being taken for the
    // result of the next.
    TempDir dir;
    const std::string path = dir / "r.log";
    Log log;
    log.configure(100, c.backups);
    ASSERT_TRUE(log.open(path));
    for (char fill = '1'; fill <= '5'; ++fill) ASSERT_TRUE(log.writeln(textForLineOf(60, fill)));
    const char* suffixes[] = {"", ".1", ".2", ".3"};
    for (int i = 0; i < 4; ++i) {
      const std::string file = path + suffixes[i];
      // An empty fill means that the file must not exist at all; an empty file would fail here.
      if (c.files[i].empty()) {
        EXPECT_EQ(access(file.c_str(), F_OK), -1) << file;
        continue;
      }
      const auto content = lines(file);
      ASSERT_EQ(content.size(), 1u) << file;
      EXPECT_EQ(textOf(content[0]), textForLineOf(60, c.files[i][0])) << file;
      // lines() strips the line feed, so one is added back. This also guards the arithmetic in
      // textForLineOf, on which the size limits in these tests rest.
      EXPECT_EQ(content[0].size() + 1, 60u);
    }
  }
}

TEST_F(LogTest, LinesUpToTheMaximumStayInOneFile) {
  log_.configure(120, 2);
  ASSERT_TRUE(log_.open(path_));
  ASSERT_TRUE(log_.writeln(textForLineOf(60, 'a')));
  ASSERT_TRUE(log_.writeln(textForLineOf(60, 'b')));  // 60 + 60 is not more than 120
  EXPECT_EQ(lines(path_).size(), 2u);
  // 120 + 60 is more than 120, so the first two lines move to .1 together and the new line starts
  // an empty file.
  ASSERT_TRUE(log_.writeln(textForLineOf(60, 'c')));
  EXPECT_EQ(lines(path_).size(), 1u);
  EXPECT_EQ(lines(path_ + ".1").size(), 2u);
}

TEST_F(LogTest, FirstLineAfterOpenNeverRotates) {
  // The old content takes 501 bytes with its line feed, already far over the limit of 100 set
  // below, and the first line is still appended to it.
  const std::string old(500, 'x');
  ASSERT_TRUE(scratch::writeFile(path_, old + "\n"));
  log_.configure(100, 2);
  ASSERT_TRUE(log_.open(path_));
  ASSERT_TRUE(log_.writeln("first"));
  auto content = lines(path_);
  ASSERT_EQ(content.size(), 2u);
  EXPECT_EQ(content[0], old);
  EXPECT_EQ(textOf(content[1]), "first");

  // The exemption covers one line. This second one rotates, and .1 receives the old content
  // together with "first".
  ASSERT_TRUE(log_.writeln("second"));
  EXPECT_EQ(lines(path_ + ".1").size(), 2u);
  content = lines(path_);
  ASSERT_EQ(content.size(), 1u);
  EXPECT_EQ(textOf(content[0]), "second");
}

// The size is the file's offset whenever the limit is looked at, so a limit
// configured while the log is open counts the lines written before it.
TEST_F(LogTest, LimitConfiguredAfterLinesCountsThem) {
  // A maximum of 0 means no limit: both lines below stay in one file, which the count of two in .1
  // confirms at the end.
  log_.configure(0, 2);
  ASSERT_TRUE(log_.open(path_));
  ASSERT_TRUE(log_.writeln(textForLineOf(60, 'a')));
  ASSERT_TRUE(log_.writeln(textForLineOf(60, 'b')));
  log_.configure(100, 2);
  ASSERT_TRUE(log_.writeln(textForLineOf(60, 'c')));  // 120 + 60 > 100
  auto content = lines(path_);
  ASSERT_EQ(content.size(), 1u);
  EXPECT_EQ(textOf(content[0]), textForLineOf(60, 'c'));
  EXPECT_EQ(lines(path_ + ".1").size(), 2u);
}

TEST_F(LogTest, NegativeBackupsTruncateAtEveryOpen) {
  // The old line is written anew in each round. With -1 it is gone after open and one line
  // remains; with 0 or 3 the log appends and two remain. The sign alone decides this, since no
  // size limit is set.
  for (int backups : {-1, 0, 3}) {
    SCOPED_TRACE(backups);
    ASSERT_TRUE(scratch::writeFile(path_, "earlier run\n"));
    log_.configure(0, backups);
    ASSERT_TRUE(log_.open(path_));
    ASSERT_TRUE(log_.writeln("now"));
    ASSERT_TRUE(log_.close());
    EXPECT_EQ(lines(path_).size(), backups < 0 ? 1u : 2u);
  }
  // open() without a path re-opens the stored one.
  ASSERT_TRUE(log_.open());
  ASSERT_TRUE(log_.writeln("again"));
  EXPECT_EQ(textOf(lines(path_).back()), "again");
}

TEST_F(LogTest, StreamLogNeverRotatesAndLeavesTheStreamOpen) {
  FILE* stream = fopen((dir_ / "stream.txt").c_str(), "w");
  ASSERT_NE(stream, nullptr);
  // The prefix alone is longer than 10 bytes, so a log opened by path would rotate at the second
  // line.
  log_.configure(10, 2);
  ASSERT_TRUE(log_.open(stream));
  ASSERT_TRUE(log_.writeln("one"));
  ASSERT_TRUE(log_.writeln("two"));
  ASSERT_TRUE(log_.close());
  // The caller's stream still works after the log let go of it.
  EXPECT_GT(fprintf(stream, "after\n"), 0);
  // Closing the stream also flushes it, so it has to come before the file is read.
  EXPECT_EQ(fclose(stream), 0);
  const auto content = lines(dir_ / "stream.txt");
  ASSERT_EQ(content.size(), 3u);
  EXPECT_EQ(textOf(content[1]), "two");
  EXPECT_EQ(content[2], "after");
}

TEST_F(LogTest, BadFormatThrows) {
  ASSERT_TRUE(log_.open(path_));
  // In the C locale a non-ASCII wide character cannot be converted.
  try {
    log_.log("%ls", L"\u00e9");
    FAIL() << "no exception";
  } catch (const orvellib::tstring_format_error& e) {
    EXPECT_STREQ(e.what(), "Error in formatting string.");
  }
  // CodeLogger passes the same exception on to its caller.
  EXPECT_THROW(orvellib::CodeLogger(log_, "f.cc", "fn", 1)("%ls", L"\u00e9"),
               orvellib::tstring_format_error);
  // The text is formatted before anything reaches the file, so the two failed calls leave not even
  // a prefix behind.
  EXPECT_EQ(scratch::readFile(path_), "");
}

TEST_F(LogTest, CodeLoggerNamesSourcePosition) {
  ASSERT_TRUE(log_.open(path_));
  // The shown path starts after the first marker directory: the second row has two and keeps the
  // later one. The match is case-sensitive, so the last row has no marker and is shown in full.
  const struct {
    const char* file;
    const char* shown;
  } files[] = {
      {"/home/b/Zenno/helper/src/a.cc", "helper/src/a.cc"},
      {"/x/Zenno/lib/Zenno/b.cc", "lib/Zenno/b.cc"},
      {"/Zenno/c.cc", "c.cc"},
      {"/src/zenno/d.cc", "/src/zenno/d.cc"},
  };
  // One CodeLogger may be called repeatedly; each call writes a line of its own with the same
  // position.
  orvellib::CodeLogger twice(log_, files[0].file, "twice", 7);
  twice("one %d", 1);
  twice("two");
  for (const auto& f : files) orvellib::CodeLogger(log_, f.file, "fn", 12)("value %s", "v");
  ORVELLIB_LOG(log_)("from the build");

  const auto all = lines(path_);
  // Two lines from the reused logger, four from the table and one from the macro make seven.
  ASSERT_EQ(all.size(), 2 + std::size(files) + 1);
  EXPECT_EQ(textOf(all[0]), "helper/src/a.cc, twice (7): one 1");
  EXPECT_EQ(textOf(all[1]), "helper/src/a.cc, twice (7): two");
  for (size_t i = 0; i < std::size(files); ++i)
    EXPECT_EQ(textOf(all[2 + i]), std::string(files[i].shown) + ", fn (12): value v");
  // The build maps the source root to the marker, so __FILE__ shows the path
  // inside the project.
  EXPECT_EQ(textOf(all.back()).rfind("orvellib/tests/log_test.cc, TestBody (", 0), 0u)
      << all.back();
}

TEST_F(LogTest, CodeLoggerAbortLogsAndEndsTheProcess) {
  // The forked child writes to this fixture's file.
  ASSERT_TRUE(log_.open(path_));
  // EXPECT_DEATH matches the pattern against the child's standard error, and the file is read
  // afterwards, so the message is checked in both places. The single line shows that the child
  // logged it once.
  EXPECT_DEATH(orvellib::CodeLoggerAbort(log_, "/b/Zenno/u.cc", "step", 9)("failed, error %d.", 22),
               "u\\.cc, function step, line 9: failed, error 22\\.");
  const auto all = lines(path_);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(textOf(all[0]), "u.cc, function step, line 9: failed, error 22.");
}

TEST(CheckTest, FailedCheckNamesTheUnitInTheLogAndOnStandardError) {
  scratch::TempDir dir;
  ASSERT_TRUE(orvellib::dlog.open(dir / "check.log"));
  const int ready = 0;
  // The macro puts the source text of the condition into the message, so the pattern contains the
  // expression as written here. The line number is left open so that edits above do not break the
  // test.
  EXPECT_DEATH(ORVELLIB_CHECK(ready == 1),
               "orvellib/tests/log_test\\.cc, function TestBody, line [0-9]+: "
               "Assertion `ready == 1' failed\\.");
  const auto all = lines(dir / "check.log");
  // dlog is shared by the whole process, so it is closed before the assertions, where a failure
  // would return early and leave it open on a file in a directory about to go.
  orvellib::dlog.close();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(textOf(all[0]).rfind("orvellib/tests/log_test.cc, function TestBody, line ", 0), 0u);
  EXPECT_NE(all[0].find(": Assertion `ready == 1' failed."), std::string::npos);
  ORVELLIB_CHECK(ready == 0);  // a check that holds does nothing
}

}  // namespace

#include "support/log_archive.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace support {
namespace {

TEST(IsLogFile, FirstDotLogDecides) {
  struct Case {
    const char* path;
    bool expected;
  } cases[] = {
      {"/p/core.log", true},
      {"core.log", true},
      {".log", true},
      {"/p/a.log.7", true},
      {"/p/a.log.10", true},
      {"/p/logs/ui.log", true},
      {"/p/a.logs", false},
      {"/p/a.log.old", false},
      {"/p/a.log.", false},
      {"/p/a.log.1a", false},
      {"/p/a.log.1.2", false},
      {"/p/a.log..1", false},
      {"/p/a.log-1", false},
      {"/p/a.log.\xd9\xa3", false},  // a non-ASCII digit
      {"/p/notes.txt", false},
      {"/p/core.LOG", false},
      {"", false},
      // Only the first ".log" counts, even in a directory name.
      {"/p/x.logfile/y.log", false},
      {"/p/x.log/y.log", false},
      {"/p/x.log.2/y", false},
      {"/p/y.log.1.log", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_log_file(c.path), c.expected) << c.path;
  }
}

class FileTime : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/support-filetime-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/f.log";
    FILE* f = fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
  }
  void TearDown() override {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  void setMtime(time_t when) {
    struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path_.c_str(), times), 0);
  }
  std::string dir_, path_;
};

TEST_F(FileTime, ModificationTimeInLocalTime) {
  setMtime(1700000003);  // 2023-11-14, an odd second
  tm_zip date{};
  ASSERT_TRUE(filetime(path_, &date));
  time_t when = 1700000003;
  struct tm local;
  localtime_r(&when, &local);
  EXPECT_EQ(date.tm_year, static_cast<uInt>(local.tm_year + 1900));
  EXPECT_EQ(date.tm_mon, static_cast<uInt>(local.tm_mon));
  EXPECT_EQ(date.tm_mday, static_cast<uInt>(local.tm_mday));
  EXPECT_EQ(date.tm_hour, static_cast<uInt>(local.tm_hour));
  EXPECT_EQ(date.tm_min, static_cast<uInt>(local.tm_min));
  EXPECT_EQ(date.tm_sec, static_cast<uInt>(local.tm_sec));
}

TEST_F(FileTime, DatesBeyondTheZipRangeAreClamped) {
  setMtime(86400 * 2);  // 1970
  tm_zip date{};
  ASSERT_TRUE(filetime(path_, &date));
  EXPECT_EQ(date.tm_year, 1980u);
  EXPECT_EQ(date.tm_mon, 0u);
  EXPECT_EQ(date.tm_mday, 1u);

  setMtime(static_cast<time_t>(4200000000LL));  // 2103: still representable
  ASSERT_TRUE(filetime(path_, &date));
  EXPECT_EQ(date.tm_year, 2103u);

  setMtime(static_cast<time_t>(4500000000LL));  // 2112
  ASSERT_TRUE(filetime(path_, &date));
  EXPECT_EQ(date.tm_year, 2107u);
  EXPECT_EQ(date.tm_mon, 11u);
  EXPECT_EQ(date.tm_mday, 31u);
}

TEST_F(FileTime, UnreadableTimeGivesTheEarliestDate) {
  tm_zip date{};
  date.tm_year = 1999;
  EXPECT_FALSE(filetime(dir_ + "/missing.log", &date));
  EXPECT_EQ(date.tm_year, 1980u);
  EXPECT_EQ(date.tm_mday, 1u);
}

}  // namespace
}  // namespace support

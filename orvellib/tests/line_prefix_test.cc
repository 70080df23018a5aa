// The time stamp of log lines, for fixed times.
#include "line_prefix.h"

#include <time.h>

#include <gtest/gtest.h>

#include <string>

#include "testsupport/scratch.h"

namespace {

// Builds the prefix for a local time in the zone tz; mktime turns the fields into the seconds that
// formatLinePrefix takes.
std::string prefixAt(const char* tz, int year, int month, int day, int hour, int minute, int second,
                     int milliseconds) {
  scratch::ScopedEnv zone("TZ", std::string(tz));
  tzset();
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // Lets mktime decide from the zone's rules whether daylight saving applies; 0 would move the
  // July case by an hour.
  local.tm_isdst = -1;
  // The extra 999 microseconds show that the fraction is cut, not rounded: 7 ms becomes 7999 and
  // must still print as .007.
  struct timeval now = {mktime(&local), milliseconds * 1000 + 999};
  char out[orvellib::detail::kLinePrefixCapacity];
  std::string prefix(out, orvellib::detail::formatLinePrefix(out, &now));
  return prefix;
}

TEST(LinePrefixTest, FieldsAreZeroPaddedLocalTime) {
  const struct {
    // A POSIX zone string counts hours west of Greenwich as positive, so "EST5" prints as -500 and
    // "CET-1" as +100.
    const char* tz;
    int year, month, day, hour, minute, second, ms;
    const char* prefix;
  } cases[] = {
      {"CET-1", 2027, 2, 1, 9, 5, 3, 7, "[02/01/2027 09:05:03.007 +100 >"},
      {"EST5", 2026, 12, 25, 21, 0, 39, 123, "[12/25/2026 21:00:39.123 -500 >"},
      {"IST-5:30", 2026, 7, 4, 0, 0, 0, 0, "[07/04/2026 00:00:00.000 +530 >"},
      {"NST3:30", 2030, 10, 31, 23, 59, 59, 999, "[10/31/2030 23:59:59.999 -330 >"},
      {"UTC0", 2026, 1, 1, 12, 0, 0, 50, "[01/01/2026 12:00:00.050 +000 >"},
      // Daylight saving time moves the zone field with the date.
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2027, 7, 1, 8, 0, 0, 1, "[07/01/2027 08:00:00.001 +200 >"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2027, 1, 1, 8, 0, 0, 1, "[01/01/2027 08:00:00.001 +100 >"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prefixAt(c.tz, c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms), c.prefix)
        << c.tz;
  }
  // The C library keeps the last case's zone until it reads TZ again.
  tzset();
}

TEST(LinePrefixTest, UnreadableClockGivesZeroFieldsAndBlankSign) {
  char out[orvellib::detail::kLinePrefixCapacity];
  const std::string prefix(out, orvellib::detail::formatLinePrefix(out, nullptr));
  // These are the fields of an all-zero struct tm: month 0 prints as 01 and year 0 as 1900, while
  // day 0 stays 00.
  EXPECT_EQ(prefix, "[01/00/1900 00:00:00.000  000 >");
}

}  // namespace

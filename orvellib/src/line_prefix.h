// The time stamp that begins every log line.
#pragma once

#include <sys/time.h>

#include <cstddef>
#include <ctime>

namespace orvellib {
namespace detail {

// Room for the longest prefix.
constexpr size_t kLinePrefixCapacity = 64;

// Local calendar time of `now` with its zone as sign, hours and minutes; on
// failure everything is zero, the sign ' ', and the result false.
bool localTimeOf(const struct timeval* now, struct tm& local, unsigned& milliseconds,
                 char& zoneSign, int& zoneHours, int& zoneMinutes);

// Writes "[MM/DD/YYYY hh:mm:ss.mmm <sign><hours><MM> >" for the current time
// and returns its length.
size_t formatLinePrefix(char* out);
// The same for `now` (nullptr: the clock could not be read).
size_t formatLinePrefix(char* out, const struct timeval* now);

}  // namespace detail
}  // namespace orvellib

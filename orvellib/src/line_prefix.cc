#include "line_prefix.h"

#include <cstring>

namespace orvellib {
namespace detail {

namespace {

// Writes `value` as "%0<width>u" does and returns the end.
char* appendDecimal(char* out, unsigned value, int width) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) *out++ = '0';
  while (count > 0) *out++ = digits[--count];
  return out;
}

// The calendar part changes once a second, so each thread keeps the last one
// formatted; a line then costs only its milliseconds. The key includes the
// zone that tzset() last set, so a changed TZ shows at once.
struct SecondPrefix {
  time_t second = -1;
  long zoneOffset = 0;
  const char* zoneName = nullptr;
  const char* summerZoneName = nullptr;
  char date[32];  // "[MM/DD/YYYY hh:mm:ss."
  size_t dateLength = 0;
  char zone[16];  // " +HMM >"
  size_t zoneLength = 0;
};

thread_local SecondPrefix cache;

void formatSecond(const struct timeval* now, SecondPrefix& entry) {
  struct tm local;
  unsigned milliseconds;
  char zoneSign;
  int zoneHours, zoneMinutes;
  const bool ok = localTimeOf(now, local, milliseconds, zoneSign, zoneHours, zoneMinutes);

  char* p = entry.date;
  *p++ = '[';
  p = appendDecimal(p, static_cast<unsigned>(local.tm_mon + 1), 2);
  *p++ = '/';
  p = appendDecimal(p, static_cast<unsigned>(local.tm_mday), 2);
  *p++ = '/';
  p = appendDecimal(p, static_cast<unsigned>(local.tm_year + 1900), 4);
  *p++ = ' ';
  p = appendDecimal(p, static_cast<unsigned>(local.tm_hour), 2);
  *p++ = ':';
  p = appendDecimal(p, static_cast<unsigned>(local.tm_min), 2);
  *p++ = ':';
  p = appendDecimal(p, static_cast<unsigned>(local.tm_sec), 2);
  *p++ = '.';
  entry.dateLength = p - entry.date;

  p = entry.zone;
  *p++ = ' ';
  *p++ = zoneSign;
  p = appendDecimal(p, static_cast<unsigned>(zoneHours), 1);
  p = appendDecimal(p, static_cast<unsigned>(zoneMinutes), 2);
  *p++ = ' ';
  *p++ = '>';
  entry.zoneLength = p - entry.zone;

  // A failed conversion is not kept: the next line tries again.
  entry.second = ok ? now->tv_sec : -1;
  entry.zoneOffset = ::timezone;
  entry.zoneName = ::tzname[0];
  entry.summerZoneName = ::tzname[1];
}

}  // namespace

bool localTimeOf(const struct timeval* now, struct tm& local, unsigned& milliseconds,
                 char& zoneSign, int& zoneHours, int& zoneMinutes) {
  if (now != nullptr && localtime_r(&now->tv_sec, &local) != nullptr) {
    // The zone of the local time itself (TZ, daylight saving), not the kernel's
    // obsolete time zone that gettimeofday reports.
    long minutesWest = -local.tm_gmtoff / 60;
    long absolute = minutesWest < 0 ? -minutesWest : minutesWest;
    zoneSign = minutesWest > 0 ? '-' : '+';
    zoneHours = static_cast<int>(absolute / 60);
    zoneMinutes = static_cast<int>(absolute % 60);
    milliseconds = static_cast<unsigned>(now->tv_usec / 1000);
    return true;
  }
  std::memset(&local, 0, sizeof local);
  milliseconds = 0;
  zoneSign = ' ';
  zoneHours = 0;
  zoneMinutes = 0;
  return false;
}

size_t formatLinePrefix(char* out) {
  struct timeval now;
  return formatLinePrefix(out, gettimeofday(&now, nullptr) == 0 ? &now : nullptr);
}

size_t formatLinePrefix(char* out, const struct timeval* now) {
  SecondPrefix& entry = cache;
  if (now == nullptr || now->tv_sec != entry.second || ::timezone != entry.zoneOffset ||
      ::tzname[0] != entry.zoneName || ::tzname[1] != entry.summerZoneName) {
    formatSecond(now, entry);
  }
  char* p = out;
  std::memcpy(p, entry.date, entry.dateLength);
  p += entry.dateLength;
  p = appendDecimal(p, now ? static_cast<unsigned>(now->tv_usec / 1000) : 0u, 3);
  std::memcpy(p, entry.zone, entry.zoneLength);
  p += entry.zoneLength;
  return p - out;
}

}  // namespace detail
}  // namespace orvellib

/*
 * Gives the wall-clock time as a millisecond count.
 */
#include "orvellib/interval_timer.h"

#include <sys/time.h>

#include "orvellib/check.h"

namespace orvellib {

uint32_t getTicks() {
  struct timeval now;
  int ret = gettimeofday(&now, nullptr);
  ORVELLIB_CHECK(ret == 0);
  uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u;
  // Keeps the low 32 bits, so the count wraps after 2^32 ms, about 49.7 days.
  return static_cast<uint32_t>(ms);
}

}  // namespace orvellib

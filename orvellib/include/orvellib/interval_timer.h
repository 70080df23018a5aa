// A millisecond clock and stopwatch, for bounding slices of work.
#pragma once

#include <cstdint>

namespace orvellib {

// Wall-clock milliseconds (seconds * 1000 + microseconds / 1000), truncated
// to 32 bits; differences stay right across the wrap.
uint32_t getTicks();

class IntervalTimer {
 public:
  IntervalTimer() : start_(getTicks()) {}
  // Milliseconds since construction or the last restart().
  uint32_t elapsed() const { return getTicks() - start_; }
  void restart() { start_ = getTicks(); }

 private:
  uint32_t start_;
};

}  // namespace orvellib

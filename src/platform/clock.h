// The PC clock: a monotonic time base for ticks and waits, and the time of
// day with hundredths and the date for the half-second time base and the
// fault records.
#pragma once

#include <cstdint>

namespace trv {

struct TimeOfDay {
  int hour = 0;        // 0-23
  int minute = 0;      // 0-59
  int second = 0;      // 0-59
  int hundredths = 0;  // 0-99
  int day = 1;         // 1-31
  int month = 1;       // 1-12
  int year = 1996;     // full year
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic nanoseconds since an arbitrary origin.
  virtual int64_t MonotonicNs() = 0;
  // Local wall-clock time.
  virtual TimeOfDay Now() = 0;
};

// The PC timer tick: 1193182 / 65536 Hz, about 18.2 per second.
constexpr int64_t kTickNumerator = 1193182;  // ticks per 65536 seconds
constexpr int64_t kTickDenominator = 65536;
// Nanoseconds from the origin to the start of tick n.
constexpr int64_t TicksToNs(int64_t ticks) {
  return ticks * kTickDenominator * 1000000000LL / kTickNumerator;
}
// Whole ticks elapsed in ns nanoseconds.
constexpr int64_t NsToTicks(int64_t ns) {
  return (ns / 1000) * kTickNumerator / (kTickDenominator * 1000000LL);
}

}  // namespace trv

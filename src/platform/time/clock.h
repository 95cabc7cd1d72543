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
  // The hundredths of Now() alone, which the time base reads at every turn
  // of the program: a time zone moves the clock by whole minutes, so they
  // need no conversion to local time.
  virtual int Hundredths() { return Now().hundredths; }
  // The half-second of the day the clock is in (0 to 172799; odd from the
  // 50th hundredth of a second on), from one reading, so that the time
  // base can count crossings it did not see one by one.
  virtual int HalfSecondOfDay() {
    const TimeOfDay t = Now();
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 2 + (t.hundredths >= 50 ? 1 : 0);
  }
};

// The PC timer tick: 1193182 / 65536 Hz, about 18.2 per second.
constexpr int64_t kTickNumerator = 1193182;  // ticks per 65536 seconds
constexpr int64_t kTickDenominator = 65536;
// Nanoseconds from the origin to the start of tick n. The product is formed
// in 128 bits: in 64 bits it would overflow after about two hours of ticks.
constexpr int64_t TicksToNs(int64_t ticks) {
  return static_cast<int64_t>(static_cast<__int128>(ticks) * kTickDenominator * 1000000000LL /
                              kTickNumerator);
}
// Whole ticks elapsed in ns nanoseconds: the last tick n whose start
// TicksToNs(n) is at or before ns, so that the two agree at every boundary.
constexpr int64_t NsToTicks(int64_t ns) {
  const __int128 perSecond = static_cast<__int128>(kTickDenominator) * 1000000000LL;
  const __int128 scaled = (static_cast<__int128>(ns) + 1) * kTickNumerator - 1;
  __int128 ticks = scaled / perSecond;
  if (scaled < 0 && ticks * perSecond != scaled) --ticks;  // floor for times before the origin
  return static_cast<int64_t>(ticks);
}

}  // namespace trv

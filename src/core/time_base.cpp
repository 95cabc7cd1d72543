// The half-second time base: HalfSecondTicks steps at every crossing of a
// whole and a half second of the clock.
#include "core/time_base.h"

#include "core/console.h"

namespace trv {

namespace {
constexpr int64_t kHundredthNs = 10'000'000;
// Woken a little after the crossing, so the clock already shows it.
constexpr int64_t kPastCrossingNs = 1'000'000;
}  // namespace

int64_t NextHalfSecondCrossingNs(Clock& clock) {
  const int hundredths = clock.Hundredths();
  const int toCrossing = hundredths < 50 ? 50 - hundredths : 100 - hundredths;
  return clock.MonotonicNs() + toCrossing * kHundredthNs + kPastCrossingNs;
}

void Core::StepTimeBase() {
  const int hundredths = c_.platform.clock.Hundredths();
  if (hundredths < 50 && HalfSecondPhase == 1) {
    ++HalfSecondTicks;  // int8_t: wraps from 127 to -128
    HalfSecondPhase = 0;
  }
  if (hundredths >= 50 && HalfSecondPhase == 0) {
    ++HalfSecondTicks;
    HalfSecondPhase = 1;
  }
}

void Core::WaitForStartOfSecond() {
  Clock& clock = c_.platform.clock;
  c_.screen().Present();  // what has been drawn is shown during the wait
  for (;;) {
    const int hundredths = clock.Hundredths();
    if (hundredths <= 5) return;
    const int64_t nextSecond = clock.MonotonicNs() + (100 - hundredths) * kHundredthNs + kPastCrossingNs;
    c_.serial().WaitForEvent(nextSecond, -1);
  }
}

}  // namespace trv

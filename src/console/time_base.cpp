// The half-second time base: halfSecondTicks_ steps at every crossing of a
// whole and a half second of the clock.
#include "core/time_base.h"

#include "console/console.h"

namespace trv {

namespace {
constexpr int64_t kHundredthNs = 10'000'000;
constexpr int64_t kHalfSecondNs = 500'000'000;
// Woken a little after the crossing, so the clock already shows it.
constexpr int64_t kPastCrossingNs = 1'000'000;
constexpr int kHalfSecondsPerDay = 172800;
// More crossings than this between two looks at the clock are a clock that
// was set, not time that passed: only the crossing itself counts then.
constexpr int kMostCrossingsCaughtUp = 7200;  // an hour
}  // namespace

int64_t NextHalfSecondCrossingNs(Clock& clock, int crossings) {
  const int hundredths = clock.Hundredths();
  const int toCrossing = hundredths < 50 ? 50 - hundredths : 100 - hundredths;
  return clock.MonotonicNs() + toCrossing * kHundredthNs + kPastCrossingNs +
         (crossings > 1 ? (crossings - 1) * kHalfSecondNs : 0);
}

bool StartOfSecondPassed(int hundredthsBefore, int64_t elapsedNs) {
  if (elapsedNs <= 0) return false;
  const int64_t toStartNs = hundredthsBefore <= 5 ? 0 : (100 - hundredthsBefore) * kHundredthNs;
  return elapsedNs > toStartNs;
}

void Core::StepTimeBase() {
  const int half = c_.platform.clock.HalfSecondOfDay();
  const bool secondHalf = (half & 1) != 0;  // the hundredths are 50 or more
  int stepped = 0;
  if (!secondHalf && halfSecondPhase_ == 1) {
    ++halfSecondTicks_;  // int8_t: wraps from 127 to -128
    halfSecondPhase_ = 0;
    ++stepped;
  }
  if (secondHalf && halfSecondPhase_ == 0) {
    ++halfSecondTicks_;
    halfSecondPhase_ = 1;
    ++stepped;
  }
  // The loop need not look at the clock at every crossing (it sleeps over
  // those at which nothing is due): the ones it slept over count too.
  if (lastHalfSecond_ >= 0) {
    const int crossed = (half - lastHalfSecond_ + kHalfSecondsPerDay) % kHalfSecondsPerDay;
    if (crossed > stepped && crossed <= kMostCrossingsCaughtUp)
      halfSecondTicks_ = static_cast<int8_t>(halfSecondTicks_ + (crossed - stepped));
  }
  lastHalfSecond_ = half;
}

void Core::SyncTimeBase() { lastHalfSecond_ = c_.platform.clock.HalfSecondOfDay(); }

void Core::RestartTimeBase() {
  halfSecondTicks_ = 0;
  halfSecondPhase_ = c_.platform.clock.Now().hundredths >= 50 ? 1 : 0;
  SyncTimeBase();
}

void Core::WaitForStartOfSecond() {
  Clock& clock = c_.platform.clock;
  c_.screen().Present();  // what has been drawn is shown during the wait
  for (;;) {
    const int hundredths = clock.Hundredths();
    if (hundredths <= 5) return;
    const int64_t nextSecond = clock.MonotonicNs() + (100 - hundredths) * kHundredthNs + kPastCrossingNs;
    c_.platform.wait.WaitForEvent(nextSecond, -1);
  }
}

}  // namespace trv

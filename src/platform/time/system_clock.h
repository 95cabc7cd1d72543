// The machine's own clock: CLOCK_MONOTONIC for ticks and waits, local time
// of day with hundredths for the time base and the fault records.
#pragma once

#include "platform/time/clock.h"

namespace trv {

class SystemClock : public Clock {
 public:
  int64_t MonotonicNs() override;
  TimeOfDay Now() override;
  int Hundredths() override;
  int HalfSecondOfDay() override;
};

}  // namespace trv

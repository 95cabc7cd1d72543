// The clock of the platform's test doubles: virtual time that only moves
// when the program waits. The tests, the fuzz targets, the simulator and the
// screenshot tool run on it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/time/clock.h"

namespace trv {

class VirtualClock : public Clock {
 public:
  int64_t MonotonicNs() override { return nowNs_; }
  TimeOfDay Now() override;  // startOfDay + monotonic time
  void AdvanceTo(int64_t ns) { if (ns > nowNs_) nowNs_ = ns; }
  void Advance(int64_t ns) { nowNs_ += ns; }
  // Wall-clock time at monotonic 0 (defaults to 03/05/1996 14:07:00.00).
  TimeOfDay startOfDay{14, 7, 0, 0, 5, 3, 1996};
  // Further sources of events that a wait must not sleep past (the
  // keyboard's scripted keys, for example). Each returns the next event
  // time in ns, or INT64_MAX.
  std::vector<std::function<int64_t()>> wakeSources;

 private:
  int64_t nowNs_ = 0;
};

}  // namespace trv

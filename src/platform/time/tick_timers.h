// The software timers of the serial service, counted in PC ticks.
//
// Tick n starts at TicksToNs(n) on the monotonic clock. A timer's count is
// decremented once for every tick boundary crossed since it was started;
// when it reaches 0 the timer is removed and its callback (if any) runs once.
// The owner calls Advance() from its pump and sleeps no later than
// NextExpiryNs(), so no tick needs to be observed as it happens.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/serial/serial_service.h"

namespace trv {

class TickTimers {
 public:
  // Starts counting *count down from the tick in progress at nowNs. The
  // count stays the caller's variable: it must live until the timer ends.
  TimerHandle Start(uint32_t* count, TimerCallback cb, int64_t nowNs);
  void Stop(TimerHandle handle);
  void Clear();
  // Counts the tick boundaries crossed up to nowNs into every timer, then
  // runs the callbacks of the timers that reached 0, earliest first.
  // Callbacks may start and stop timers.
  void Advance(int64_t nowNs);
  // Monotonic time at which the next timer reaches 0, or INT64_MAX.
  int64_t NextExpiryNs() const;
  bool Empty() const { return timers_.empty(); }
  std::size_t Size() const { return timers_.size(); }

 private:
  struct Timer {
    TimerHandle handle;
    uint32_t* count;
    TimerCallback cb;
    int64_t lastTick;  // the tick whose start was last counted
  };
  std::vector<Timer> timers_;
  TimerHandle nextHandle_ = 1;
};

}  // namespace trv

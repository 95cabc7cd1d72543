// The console's software timers, counted in PC ticks (18.2 Hz): the reply
// timer of a frame, the pauses of field entry and of the start.
//
// Tick n starts at TicksToNs(n) on the monotonic clock. A timer's count is
// decremented once for every tick boundary crossed since it was started;
// when it reaches 0 the timer is removed and its callback (if any) runs once.
// The platform's wait runs Advance() after every wait and pump, and sleeps
// no later than NextExpiryNs(), so no tick needs to be observed as it
// happens. On a VirtualClock the same timers count virtual time: that clock
// is their test double.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/time/clock.h"

namespace trv {

// Timer callback: called once when the count reaches 0.
using TimerCallback = std::function<int()>;
using TimerHandle = int;  // 0 = no timer

class TickTimers {
 public:
  explicit TickTimers(Clock& clock) : clock_(clock) {}

  // Starts counting *count down from the tick in progress. The count stays
  // the caller's variable: it must live until the timer ends.
  TimerHandle Start(uint32_t* count, TimerCallback cb);
  void Stop(TimerHandle handle);
  // Stops every timer (at the end of the program, or of a failed start).
  void Clear();
  // Counts the tick boundaries crossed up to now into every timer, then
  // runs the callbacks of the timers that reached 0, earliest first.
  // Callbacks may start and stop timers.
  void Advance();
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
  Clock& clock_;
  std::vector<Timer> timers_;
  TimerHandle nextHandle_ = 1;
};

}  // namespace trv

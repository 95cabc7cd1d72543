// The pauses of field entry and of a refused command: a tick timer without
// callback, waited on in the platform's blocking wait.
#include "core/tick_wait.h"

#include "platform/platform.h"
#include "platform/time/clock.h"

namespace trv {

int WaitOnTickCount(Platform& platform, uint32_t& count) {
  TickTimers& timers = platform.timers;
  Clock& clock = platform.clock;
  // The timers count whole ticks; two more than asked bound the wait even
  // if the count were never brought down.
  const int64_t deadline = clock.MonotonicNs() + TicksToNs(static_cast<int64_t>(count) + 2);
  const TimerHandle handle = timers.Start(&count, nullptr);
  // The platform's wait shows the screen first and takes typed keys into
  // the keyboard's queue, where they stay until the pause is over.
  while (count > 0 && clock.MonotonicNs() < deadline) platform.WaitUntil(deadline);
  timers.Stop(handle);
  return handle;
}

}  // namespace trv

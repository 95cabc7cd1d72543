// One kind of line under the program's real wait (one ppoll()) with tick
// timers of its own, for the tests of that line without a console.
#pragma once

#include "platform/serial/serial_service.h"
#include "platform/time/clock.h"
#include "platform/time/tick_timers.h"
#include "platform/wait/wait_loop.h"

namespace trv::testing {

struct LineWait {
  LineWait(Clock& clock, SerialService& line) : timers(clock), wait(clock, line, timers) {}
  void WaitForEvent(int64_t deadlineNs, int keyboardFd) { wait.WaitForEvent(deadlineNs, keyboardFd); }
  TickTimers timers;
  WaitLoop wait;
};

}  // namespace trv::testing

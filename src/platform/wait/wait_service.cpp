/*
 * Runs the line's work before the due timers, and turns a tick count into repeated waits.
 */
#include "platform/wait/wait_service.h"

namespace trv {

void WaitService::Pump() {
  line_.Pump();
  timers_.Advance();
}

void WaitService::WaitTicks(uint32_t ticks) {
  const int64_t endNs = TicksToNs(NsToTicks(clock_.MonotonicNs()) + ticks);
  while (clock_.MonotonicNs() < endNs) WaitForEvent(endNs, -1);
  Pump();
}

}  // namespace trv

// The wait of the platform's test doubles: instead of sleeping it moves the
// virtual clock to the next moment anything is due (the line's next byte or
// turn-around, a timer, a scripted key, the clock's other wake sources, a
// source's own timer), never past the deadline. Wait sources with real
// descriptors are looked at without sleeping.
#pragma once

#include <cstdint>

#include "platform/time/virtual_clock.h"
#include "platform/wait/wait_service.h"

namespace trv {

class VirtualWait : public WaitService {
 public:
  VirtualWait(VirtualClock& clock, SerialService& line, TickTimers& timers)
      : WaitService(clock, line, timers), virtualClock_(clock) {}

  void WaitForEvent(int64_t deadlineNs, int keyboardFd) override;

 private:
  VirtualClock& virtualClock_;
};

}  // namespace trv

// The console's one wait: the line, the keyboard, the tick timers and every
// other wait source watched together until the earliest moment any of them
// needs, so that nothing busy-waits and nothing else blocks.
//
// After every wait, and at every Pump(), the line does its interrupt work
// (what it received goes through its receive callback into its buffer,
// what is queued goes out) and then the timers that are due run, in that
// order, so that a reply that came in time is seen before its time-out.
// The program waits in WaitLoop (one ppoll()); the tests, the fuzz targets
// and the tools in VirtualWait, which moves virtual time instead.
#pragma once

#include <cstdint>

#include "platform/serial/serial_service.h"
#include "platform/time/clock.h"
#include "platform/time/tick_timers.h"
#include "platform/wait/wait_source.h"

namespace trv {

class WaitService {
 public:
  WaitService(Clock& clock, SerialService& line, TickTimers& timers)
      : clock_(clock), line_(line), timers_(timers) {}
  virtual ~WaitService() = default;
  WaitService(const WaitService&) = delete;
  WaitService& operator=(const WaitService&) = delete;

  // Blocks until something may have happened: a byte arrives, a key is
  // pressed (on keyboardFd; -1: the keyboard is not watched), a timer
  // expires, another source is ready or the monotonic deadline passes.
  // Pumps before returning.
  virtual void WaitForEvent(int64_t deadlineNs, int keyboardFd) = 0;
  // False when the last wait watched the keyboard and saw nothing arrive
  // on it, so that nobody needs to ask it for keys until the next wait;
  // true where the wait cannot tell.
  virtual bool KeyboardSignalled() const { return true; }

  // The line's interrupt work, then the timers that are due. Never blocks.
  void Pump();
  // Blocks for that many ticks (without spinning).
  void WaitTicks(uint32_t ticks);

  // Further parties to the wait (not owned), served after the line.
  void AddWaitSource(WaitSource* source) { sources_.Add(source); }
  void RemoveWaitSource(WaitSource* source) { sources_.Remove(source); }

 protected:
  Clock& clock_;
  SerialService& line_;
  TickTimers& timers_;
  WaitSources sources_;
};

}  // namespace trv

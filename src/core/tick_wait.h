// A pause of a number of PC ticks: what a refused command and field entry
// wait for. It needs only the platform, so any room may use it.
#pragma once

#include <cstdint>

namespace trv {

struct Platform;

// Blocks until count PC ticks have passed on a serial-service timer started
// on count without callback (the count is decremented by the service).
// Returns the timer's handle, already stopped.
int WaitOnTickCount(Platform& platform, uint32_t& count);

}  // namespace trv

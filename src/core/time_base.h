// The half-second time base read from the clock's hundredths.
#pragma once

#include <cstdint>

namespace trv {

class Clock;

// Monotonic time shortly after the clock's next crossing of a whole or a
// half second, the next moment at which HalfSecondTicks can step (or the
// crossing that many crossings on).
int64_t NextHalfSecondCrossingNs(Clock& clock, int crossings = 1);

// Whether the start of a second (hundredths 0 to 5) that a wait begun at
// hundredthsBefore would have ended at has gone by after elapsedNs: work
// that took that long must not make the wait run on to the next second.
bool StartOfSecondPassed(int hundredthsBefore, int64_t elapsedNs);

}  // namespace trv

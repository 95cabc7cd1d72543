// The half-second time base read from the clock's hundredths.
#pragma once

#include <cstdint>

namespace trv {

class Clock;

// Monotonic time shortly after the clock's next crossing of a whole or a
// half second, the next moment at which HalfSecondTicks can step (or the
// crossing that many crossings on).
int64_t NextHalfSecondCrossingNs(Clock& clock, int crossings = 1);

}  // namespace trv

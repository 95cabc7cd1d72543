// Start-up is left at once when the operator's terminal goes away or the
// program is asked to end: nothing is loaded or written yet, so there is
// nothing to save.
#pragma once

#include "console/console.h"

namespace trv {

struct StartUpEnded {};

inline void EndStartUpIfRequested(Console& c) {
  if (c.core.EndRequested()) throw StartUpEnded{};
}

}  // namespace trv

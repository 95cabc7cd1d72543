// An entry opened and then forgotten (a stray Space just after the banner,
// an operator called away) would hold polling without any sign but a still
// marker; after two minutes without a key it is given up as Esc would.
#include "console/console.h"

namespace trv {

void Input::GiveUpIdleEntry() {
  const Core& core = c_.core;
  if (!core.EditActive() || c_.link.RequestOutstanding()) return;
  if (!IsPollingScreen(core.ScreenId())) return;
  if (c_.platform.clock.MonotonicNs() - lastKeyNs_ < kIdleEntryNs) return;
  CancelField();
}

}  // namespace trv

// The calls that a lower room makes into the rooms above it, wired here,
// where every room is known, so that the lower room need not include them.
#include "core/console.h"
#include "link/line_settings.h"

namespace trv {

CommandCallbacks WireCommands(Console& c) {
  CommandCallbacks up;
  up.collectReceived = [&c] {
    if (!c.core.ReceiveNotified) return;
    c.core.reception.Collect(c.serial());
    c.core.ReceiveNotified = false;
  };
  up.stepTimeBase = [&c] {
    c.core.StepTimeBase();
    return static_cast<int>(c.core.HalfSecondTicks);
  };
  up.changeScreen = [&c](int screenId) { c.core.ChangeScreen(screenId); };
  up.endFieldEdit = [&c] { c.core.EndFieldEdit(); };
  up.storeLineSettings = [&c] { c.core.StoreLineSettings(); };
  up.setLine = [&c](uint32_t speed, int parityIndex) { SetLineFor(c, speed, parityIndex); };
  up.pollNext = [&c](int device) {
    for (int d = 0; d < 3; ++d) c.poll.SlotDone[d] = d != device;
  };
  up.commandSent = [&c] { c.station.CommandSent(); };
  return up;
}

}  // namespace trv

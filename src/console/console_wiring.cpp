// The calls that a lower room makes into the rooms above it, wired here,
// where every room is known, so that the lower room need not include them.
#include "console/console.h"

namespace trv {

CommandCallbacks WireCommands(Console& c) {
  CommandCallbacks up;
  up.collectReceived = [&c] { c.core.CollectIfNotified(c.serial()); };
  up.stepTimeBase = [&c] {
    c.core.StepTimeBase();
    return static_cast<int>(c.core.HalfSecondTicks());
  };
  up.changeScreen = [&c](int screenId) { c.core.ChangeScreen(screenId); };
  up.endFieldEdit = [&c] { c.core.EndFieldEdit(); };
  up.storeLineSettings = [&c] { c.core.StoreLineSettings(); };
  up.pollNext = [&c](int device) { c.devices.OpenOnlyTurnOf(device); };
  up.commandSent = [&c] { c.station.CommandSent(); };
  return up;
}

}  // namespace trv

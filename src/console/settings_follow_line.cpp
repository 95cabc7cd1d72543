// trv_lk.ini follows the PC's line: after the equipment has moved to a new
// speed or parity and the PC with it, the stored settings would otherwise
// make the next start talk at the old line and find nothing. The address
// kept is that of the device the line reaches (LinkAddress), not the last
// one acknowledged for any device.
#include "console/console.h"

namespace trv {

void Core::StoreLineSettings() {
  std::string why;
  if (SaveSettingsFile(why)) {
    settingsSaveFailure_.clear();
  } else {
    settingsSaveFailure_ = why;
  }
}

}  // namespace trv

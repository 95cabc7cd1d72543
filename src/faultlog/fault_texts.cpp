// The text of each fault indicator, by device and status field: its
// kind's (devices/).
#include "devices/device_kind.h"
#include "faultlog/faults.h"

namespace trv {

const char* FaultTextOf(int device, int field) {
  if (device < 0 || device >= kDeviceCount) return "";
  return FaultTextOf(DeviceAt(device), field);
}

const char* FaultTextOf(const Device& device, int field) {
  const KindCapabilities& kind = CapabilitiesOf(device.kind);
  const int place = field - kind.firstIndicatorField;
  if (place < 0 || static_cast<std::size_t>(place) >= kind.faultTexts.size()) return "";
  return kind.faultTexts[static_cast<std::size_t>(place)];
}

}  // namespace trv

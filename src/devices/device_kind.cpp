// The registry of device kinds.
#include "devices/device_kind.h"

#include "devices/kind_tables.h"

namespace trv {

const KindCapabilities& CapabilitiesOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kSwitchUnit: return kSwitchUnitCapabilities;
    case DeviceKind::kTerminalUnit: break;
  }
  return kTerminalUnitCapabilities;
}

const KindRequest* FindKindRequest(DeviceKind kind, std::string_view word) {
  for (const KindRequest& request : CapabilitiesOf(kind).requests)
    if (request.word == word) return &request;
  return nullptr;
}

}  // namespace trv

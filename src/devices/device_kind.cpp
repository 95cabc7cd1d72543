// The registry of device kinds.
#include "devices/device_kind.h"

#include "core/settings.h"
#include "devices/kind_tables.h"

namespace trv {

const KindCapabilities& CapabilitiesOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kSwitchUnit: return kSwitchUnitCapabilities;
    // Leaves the switch for the shared return, so a kind without a case of its own also gets the
    // terminal unit's table.
    case DeviceKind::kTerminalUnit: break;
  }
  return kTerminalUnitCapabilities;
}

const KindRequest* FindKindRequest(DeviceKind kind, std::string_view word) {
  // The match is exact, case included, and the first entry in table order wins.
  for (const KindRequest& request : CapabilitiesOf(kind).requests)
    if (request.word == word) return &request;
  return nullptr;
}

const KindFields* FieldsOn(DeviceKind kind, int screenId) {
  // The polling screens' ids are 1 to 3, their sequences' order.
  if (screenId < kStatusScreen || screenId > kCommUtilScreen) return nullptr;
  // Screen 1 takes entry 0 and screen 3 entry 2; the check above keeps the index within 0 to 2.
  return &CapabilitiesOf(kind).fieldsOn[screenId - kStatusScreen];
}

const KindField* FieldOf(const Device& device, int screenId, int field) {
  const KindFields* fields = FieldsOn(device.kind, screenId);
  // kNoCommField (-1) ends here as null, as does an index equal to the table's size.
  if (fields == nullptr || field < 0 || static_cast<std::size_t>(field) >= fields->fields.size()) return nullptr;
  return &fields->fields[static_cast<std::size_t>(field)];
}

std::string_view FieldCommandOf(const Device& device, int screenId, int field) {
  const KindField* defined = FieldOf(device, screenId, field);
  // An unknown field and one without a command both give an empty view; string_view must not be
  // built from a null pointer.
  return defined != nullptr && defined->command != nullptr ? defined->command : std::string_view();
}

}  // namespace trv

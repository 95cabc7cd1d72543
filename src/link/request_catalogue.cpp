// The catalogue of poll requests: per device, each RequestType with the
// word it asks of the device's kind.
#include "link/request_catalogue.h"

#include <span>

#include "core/settings.h"

namespace trv {

namespace {

// A request number and the word it asks.
struct Numbered {
  RequestKind type;
  std::string_view word;
};

// Each word must also stand in the device kind's own requests, or FindRequest returns none for its
// number.
constexpr Numbered kSwitchUnitRequests[] = {
    {kSwitchIdentificationRequest, "ET"}, {kSwitchOperatingRequest, "PACOS"}, {kSwitchMaintenanceRequest, "PACMS"},
    {kSwitchFaultRequest, "PACFS"},       {kSwitchAddressRequest, "ASR"},     {kSwitchBaudRequest, "BR"},
    {kSwitchParityRequest, "PS"},         {kSwitchLockRequest, "LM"},
};
constexpr Numbered kUnitARequests[] = {
    {kUnitAIdentificationRequest, "ET"}, {kUnitAOperatingRequest, "PACOS"}, {kUnitAMaintenanceRequest, "PACMS"},
    {kUnitAFaultRequest, "PACFS"},       {kUnitAPreselectRequest, "SEL"},   {kUnitAAddressRequest, "AS"},
    {kUnitABaudRequest, "BR"},           {kUnitAParityRequest, "PS"},       {kUnitALockRequest, "LM"},
    {kUnitARfjRequest, "RFJ"},           {kUnitALfeRequest, "LFE"},         {kUnitAProgramsRequest, "PGM"},
    {kUnitAXfeRequest, "XFE"},           {kUnitALpeRequest, "LPE"},         {kUnitARswRequest, "RSW"},
};
constexpr Numbered kUnitBRequests[] = {
    {kUnitBIdentificationRequest, "ET"}, {kUnitBOperatingRequest, "PACOS"}, {kUnitBMaintenanceRequest, "PACMS"},
    {kUnitBFaultRequest, "PACFS"},       {kUnitBPreselectRequest, "SEL"},   {kUnitBAddressRequest, "AS"},
    {kUnitBBaudRequest, "BR"},           {kUnitBParityRequest, "PS"},       {kUnitBLockRequest, "LM"},
    {kUnitBRfjRequest, "RFJ"},           {kUnitBLfeRequest, "LFE"},         {kUnitBProgramsRequest, "PGM"},
    {kUnitBXfeRequest, "XFE"},           {kUnitBLpeRequest, "LPE"},         {kUnitBRswRequest, "RSW"},
};

// Each device's requests, the device named once.
struct DeviceRequests {
  uint8_t device;
  // Views one of the static arrays above, so tables of different lengths fit one catalogue.
  std::span<const Numbered> requests;
};
constexpr DeviceRequests kCatalogue[] = {
    {kSwitchUnit, kSwitchUnitRequests},
    {kUnitA, kUnitARequests},
    {kUnitB, kUnitBRequests},
};

}  // namespace

// Searches the numbered rows first, then takes the number apart as position and place. The rows
// hold only number and word; the rest of the answer comes from the kind of the device at that
// position.
std::optional<RequestInfo> FindRequest(int requestType) {
  for (const DeviceRequests& device : kCatalogue) {
    for (const Numbered& row : device.requests) {
      if (row.type != requestType) continue;
      const KindRequest* asked = FindKindRequest(DeviceAt(device.device).kind, row.word);
      // A numbered row settles the search: without the word in the kind's list, the arithmetic
      // below is not tried.
      if (asked == nullptr) return std::nullopt;
      return RequestInfo{*asked, row.type, device.device};
    }
  }
  // Reverses the sum in RequestTypeOf: 171 - 128 = 43, so position 43 / 40 = 1 and place 43 % 40 =
  // 3. Numbers below 128 that matched no row turn negative and are refused before the table is
  // indexed.
  const int unnumbered = requestType - kFirstUnnumberedRequest;
  if (unnumbered < 0 || unnumbered >= kDeviceCount * kKindRequestsAtMost) return std::nullopt;
  const Device& device = kSystemDevices[unnumbered / kKindRequestsAtMost];
  const std::span<const KindRequest> requests = CapabilitiesOf(device.kind).requests;
  const std::size_t place = static_cast<std::size_t>(unnumbered % kKindRequestsAtMost);
  if (place >= requests.size()) return std::nullopt;
  return RequestInfo{requests[place], static_cast<RequestKind>(requestType), device.position};
}

// Numbered rows win over the computed number, so a word found in both keeps its fixed RequestType.
int RequestTypeOf(int device, std::string_view word) {
  for (const DeviceRequests& asked : kCatalogue) {
    if (asked.device != device) continue;
    for (const Numbered& row : asked.requests)
      if (row.word == word) return row.type;
  }
  // The loop above only compares device; here it becomes an index, so its range must be checked
  // first.
  if (device < 0 || device >= kDeviceCount) return 0;
  const std::span<const KindRequest> requests = CapabilitiesOf(kSystemDevices[device].kind).requests;
  // Stopping at 40 places keeps the ranges apart: place 40 of position 0 would give 168, which is
  // place 0 of position 1.
  for (std::size_t place = 0; place < requests.size() && place < kKindRequestsAtMost; ++place)
    if (requests[place].word == word)
      return kFirstUnnumberedRequest + device * kKindRequestsAtMost + static_cast<int>(place);
  // No row uses 0, so it can mean not found.
  return 0;
}

// Returns -1 for none because 0 is a valid position.
int DeviceOfRequest(int requestType) {
  const std::optional<RequestInfo> r = FindRequest(requestType);
  return r ? r->device : -1;
}

}  // namespace trv

// The catalogue of poll requests, one row per RequestType: the device
// asked and the word asked of its kind.
#include "link/request_catalogue.h"

#include "core/settings.h"

namespace trv {

namespace {

struct CatalogueRow {
  RequestKind type;
  uint8_t device;
  std::string_view word;
};

constexpr CatalogueRow kCatalogue[] = {
    {kSwitchIdentificationRequest, kSwitchUnit, "ET"},
    {kSwitchOperatingRequest, kSwitchUnit, "PACOS"},
    {kSwitchMaintenanceRequest, kSwitchUnit, "PACMS"},
    {kSwitchFaultRequest, kSwitchUnit, "PACFS"},
    {kUnitAIdentificationRequest, kUnitA, "ET"},
    {kUnitAOperatingRequest, kUnitA, "PACOS"},
    {kUnitAMaintenanceRequest, kUnitA, "PACMS"},
    {kUnitAFaultRequest, kUnitA, "PACFS"},
    {kUnitBIdentificationRequest, kUnitB, "ET"},
    {kUnitBOperatingRequest, kUnitB, "PACOS"},
    {kUnitBMaintenanceRequest, kUnitB, "PACMS"},
    {kUnitBFaultRequest, kUnitB, "PACFS"},
    {kUnitAPreselectRequest, kUnitA, "SEL"},
    {kUnitBPreselectRequest, kUnitB, "SEL"},
    {kSwitchAddressRequest, kSwitchUnit, "ASR"},
    {kSwitchBaudRequest, kSwitchUnit, "BR"},
    {kSwitchParityRequest, kSwitchUnit, "PS"},
    {kSwitchLockRequest, kSwitchUnit, "LM"},
    {kUnitAAddressRequest, kUnitA, "AS"},
    {kUnitABaudRequest, kUnitA, "BR"},
    {kUnitAParityRequest, kUnitA, "PS"},
    {kUnitALockRequest, kUnitA, "LM"},
    {kUnitARfjRequest, kUnitA, "RFJ"},
    {kUnitALfeRequest, kUnitA, "LFE"},
    {kUnitBAddressRequest, kUnitB, "AS"},
    {kUnitBBaudRequest, kUnitB, "BR"},
    {kUnitBParityRequest, kUnitB, "PS"},
    {kUnitBLockRequest, kUnitB, "LM"},
    {kUnitBRfjRequest, kUnitB, "RFJ"},
    {kUnitBLfeRequest, kUnitB, "LFE"},
    {kUnitAProgramsRequest, kUnitA, "PGM"},
    {kUnitBProgramsRequest, kUnitB, "PGM"},
    {kUnitAXfeRequest, kUnitA, "XFE"},
    {kUnitBXfeRequest, kUnitB, "XFE"},
    {kUnitALpeRequest, kUnitA, "LPE"},
    {kUnitBLpeRequest, kUnitB, "LPE"},
    {kUnitARswRequest, kUnitA, "RSW"},
    {kUnitBRswRequest, kUnitB, "RSW"},
};

}  // namespace

std::optional<RequestInfo> FindRequest(int requestType) {
  for (const CatalogueRow& row : kCatalogue) {
    if (row.type != requestType) continue;
    const KindRequest* asked = FindKindRequest(DeviceAt(row.device).kind, row.word);
    if (asked == nullptr) return std::nullopt;
    return RequestInfo{*asked, row.type, row.device};
  }
  return std::nullopt;
}

int RequestTypeOf(int device, std::string_view word) {
  for (const CatalogueRow& row : kCatalogue)
    if (row.device == device && row.word == word) return row.type;
  return 0;
}

int DeviceOfRequest(int requestType) {
  const std::optional<RequestInfo> r = FindRequest(requestType);
  return r ? r->device : -1;
}

}  // namespace trv

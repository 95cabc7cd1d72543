// The catalogue of poll requests, one row per RequestType.
#include "link/request_catalogue.h"

#include "replies/replies.h"

namespace trv {

namespace {

using R = Replies;

// Link::SendRequest puts the text after the head StartFrame builds for the row's device, so with
// address 1 the switch fault row goes out as "<1/PACFS_\r". The long flag is 1 only for the switch
// unit's identification and the two pre-select requests; it doubles the reply wait from 36 to 72
// ticks, or raises it from 72 to 126 at baud indexes 4 to 6. Rows are found by type, so their
// order is free, but each type may stand only once: a second row would never be reached. The
// switch unit's address request is ASR_, the units' is AS_.
constexpr RequestInfo kCatalogue[] = {
    {kSwitchIdentificationRequest, 0, "ET_\r", 1, &R::DecodeSwitchIdentification, Redraw::kNone, kNoCommField},
    {kSwitchOperatingRequest, 0, "PACOS_\r", 0, &R::DecodeSwitchOperatingStatus, Redraw::kSwitchStatus, kNoCommField},
    {kSwitchMaintenanceRequest, 0, "PACMS_\r", 0, &R::DecodeSwitchMaintenanceStatus, Redraw::kSwitchStatus,
     kNoCommField},
    {kSwitchFaultRequest, 0, "PACFS_\r", 0, &R::DecodeSwitchFaultStatus, Redraw::kSwitchStatus, kNoCommField},
    {kUnitAIdentificationRequest, 1, "ET_\r", 0, &R::DecodeUnitIdentification, Redraw::kNone, kNoCommField},
    {kUnitAOperatingRequest, 1, "PACOS_\r", 0, &R::DecodeUnitOperatingStatus, Redraw::kUnitStatus, kNoCommField},
    {kUnitAMaintenanceRequest, 1, "PACMS_\r", 0, &R::DecodeUnitMaintenanceStatus, Redraw::kUnitStatus, kNoCommField},
    {kUnitAFaultRequest, 1, "PACFS_\r", 0, &R::DecodeUnitFaultStatus, Redraw::kUnitStatus, kNoCommField},
    {kUnitBIdentificationRequest, 2, "ET_\r", 0, &R::DecodeUnitIdentification, Redraw::kNone, kNoCommField},
    {kUnitBOperatingRequest, 2, "PACOS_\r", 0, &R::DecodeUnitOperatingStatus, Redraw::kUnitStatus, kNoCommField},
    {kUnitBMaintenanceRequest, 2, "PACMS_\r", 0, &R::DecodeUnitMaintenanceStatus, Redraw::kUnitStatus, kNoCommField},
    {kUnitBFaultRequest, 2, "PACFS_\r", 0, &R::DecodeUnitFaultStatus, Redraw::kUnitStatus, kNoCommField},
    {kUnitAPreselectRequest, 1, "SEL_\r", 1, &R::DecodePreselects, Redraw::kUnitPreselects, kNoCommField},
    {kUnitBPreselectRequest, 2, "SEL_\r", 1, &R::DecodePreselects, Redraw::kUnitPreselects, kNoCommField},
    {kSwitchAddressRequest, 0, "ASR_\r", 0, &R::DecodeAddress, Redraw::kCommByDevice, kCommAddress},
    {kSwitchBaudRequest, 0, "BR_\r", 0, &R::DecodeCommValue, Redraw::kCommByDevice, kCommBaudRate},
    {kSwitchParityRequest, 0, "PS_\r", 0, &R::DecodeCommValue, Redraw::kCommByDevice, kCommParity},
    {kSwitchLockRequest, 0, "LM_\r", 0, &R::DecodeLockMode, Redraw::kCommOnCommScreen, kCommLock},
    {kUnitAAddressRequest, 1, "AS_\r", 0, &R::DecodeAddress, Redraw::kCommByDevice, kCommAddress},
    {kUnitABaudRequest, 1, "BR_\r", 0, &R::DecodeCommValue, Redraw::kCommByDevice, kCommBaudRate},
    {kUnitAParityRequest, 1, "PS_\r", 0, &R::DecodeCommValue, Redraw::kCommByDevice, kCommParity},
    {kUnitALockRequest, 1, "LM_\r", 0, &R::DecodeLockMode, Redraw::kCommOnCommScreen, kCommLock},
    {kUnitARfjRequest, 1, "RFJ_\r", 0, &R::DecodeCommValue, Redraw::kUnitComm, kCommRfj},
    {kUnitALfeRequest, 1, "LFE_\r", 0, &R::DecodeOptionalValue, Redraw::kUnitComm, kCommLfe},
    {kUnitBAddressRequest, 2, "AS_\r", 0, &R::DecodeAddress, Redraw::kCommByDevice, kCommAddress},
    {kUnitBBaudRequest, 2, "BR_\r", 0, &R::DecodeCommValue, Redraw::kCommByDevice, kCommBaudRate},
    {kUnitBParityRequest, 2, "PS_\r", 0, &R::DecodeCommValue, Redraw::kCommByDevice, kCommParity},
    {kUnitBLockRequest, 2, "LM_\r", 0, &R::DecodeLockMode, Redraw::kCommOnCommScreen, kCommLock},
    {kUnitBRfjRequest, 2, "RFJ_\r", 0, &R::DecodeCommValue, Redraw::kUnitComm, kCommRfj},
    {kUnitBLfeRequest, 2, "LFE_\r", 0, &R::DecodeOptionalValue, Redraw::kUnitComm, kCommLfe},
    {kUnitAProgramsRequest, 1, "PGM_\r", 0, &R::DecodeStoredPrograms, Redraw::kNone, kNoCommField},
    {kUnitBProgramsRequest, 2, "PGM_\r", 0, &R::DecodeStoredPrograms, Redraw::kNone, kNoCommField},
    {kUnitAXfeRequest, 1, "XFE_\r", 0, &R::DecodeCommValue, Redraw::kUnitComm, kCommXfe},
    {kUnitBXfeRequest, 2, "XFE_\r", 0, &R::DecodeCommValue, Redraw::kUnitComm, kCommXfe},
    {kUnitALpeRequest, 1, "LPE_\r", 0, &R::DecodeOptionalValue, Redraw::kUnitComm, kCommLpe},
    {kUnitBLpeRequest, 2, "LPE_\r", 0, &R::DecodeOptionalValue, Redraw::kUnitComm, kCommLpe},
    {kUnitARswRequest, 1, "RSW_\r", 0, &R::DecodeOptionalValue, Redraw::kUnitComm, kCommRsw},
    {kUnitBRswRequest, 2, "RSW_\r", 0, &R::DecodeOptionalValue, Redraw::kUnitComm, kCommRsw},
};

}  // namespace

// Searches row by row, because the type values have gaps (12 is followed by 21, 22 by 31) and
// cannot serve as an index. The row returned lives in the constant table, so the pointer stays
// valid and is not the caller's to free.
const RequestInfo* FindRequest(int requestType) {
  // The loop variable must stay a reference: the address of a copy would dangle once the function
  // returns.
  for (const RequestInfo& r : kCatalogue)
    if (r.type == requestType) return &r;
  // Reached for 0 or 13, for example; SendRequest then returns before it touches CommandFrame or
  // the reply timer.
  return nullptr;
}

// Type 22 finds unit B's pre-select row and gives 2.
int DeviceOfRequest(int requestType) {
  const RequestInfo* r = FindRequest(requestType);
  // The unknown case is -1 because 0 is already the switch unit.
  return r ? r->device : -1;
}

}  // namespace trv

// The poll requests: one row per RequestType, naming the device asked and
// the word asked; what is sent and what is done with the reply (its
// decoder, the redraw after it, the comm/util field it fills) is the
// device's kind's (devices/).
#pragma once

#include <cstdint>
#include <optional>

#include "devices/device_kind.h"

namespace trv {

// RequestType values: the kind of the last poll request.
enum RequestKind : uint8_t {
  kSwitchIdentificationRequest = 1,
  kSwitchOperatingRequest = 2,
  kSwitchMaintenanceRequest = 3,
  kSwitchFaultRequest = 4,
  kUnitAIdentificationRequest = 5,
  kUnitAOperatingRequest = 6,
  kUnitAMaintenanceRequest = 7,
  kUnitAFaultRequest = 8,
  kUnitBIdentificationRequest = 9,
  kUnitBOperatingRequest = 10,
  kUnitBMaintenanceRequest = 11,
  kUnitBFaultRequest = 12,
  kUnitAPreselectRequest = 21,
  kUnitBPreselectRequest = 22,
  kSwitchAddressRequest = 31,
  kSwitchBaudRequest = 32,
  kSwitchParityRequest = 33,
  kSwitchLockRequest = 34,
  kUnitAAddressRequest = 35,
  kUnitABaudRequest = 36,
  kUnitAParityRequest = 37,
  kUnitALockRequest = 38,
  kUnitARfjRequest = 39,
  kUnitALfeRequest = 40,
  kUnitBAddressRequest = 41,
  kUnitBBaudRequest = 42,
  kUnitBParityRequest = 43,
  kUnitBLockRequest = 44,
  kUnitBRfjRequest = 45,
  kUnitBLfeRequest = 46,
  kUnitAProgramsRequest = 50,
  kUnitBProgramsRequest = 51,
  kUnitAXfeRequest = 60,
  kUnitBXfeRequest = 61,
  kUnitALpeRequest = 70,
  kUnitBLpeRequest = 71,
  kUnitARswRequest = 80,
  kUnitBRswRequest = 81,
};

// A request the console sends: what its device's kind answers to the
// word, for the device at its position.
struct RequestInfo : KindRequest {
  RequestKind type;  // RequestType
  uint8_t device;    // position of the device asked (devices/device_kind.h)
};

// A word a kind answers that the numbered rows above do not hold (a newer
// kind's) has a RequestType all the same, from its device's position and
// its place in the kind's requests: adding a kind adds no row here.
constexpr int kFirstUnnumberedRequest = 128;
constexpr int kKindRequestsAtMost = 40;

// The catalogue row of a RequestType, or none for a value never sent.
std::optional<RequestInfo> FindRequest(int requestType);
// The RequestType that asks word of the device at a position, or 0.
int RequestTypeOf(int device, std::string_view word);
// The device a RequestType belongs to (time-out grouping), or -1.
int DeviceOfRequest(int requestType);

}  // namespace trv

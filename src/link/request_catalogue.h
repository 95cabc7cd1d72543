// The poll requests: one row per RequestType, with what is sent and what
// is done with the reply (its decoder, the redraw after it, the comm/util
// field it fills).
#pragma once

#include <cstdint>
#include <string_view>

#include "screens/screen_field.h"

namespace trv {

class Replies;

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

// Which column is drawn again after a poll reply was decoded.
enum class Redraw : int8_t {
  kNone,
  kSwitchStatus,      // the switch unit's status column
  kUnitStatus,        // unit A's when PollDevice is 1, else unit B's
  kUnitPreselects,    // likewise on the pre-select screen
  kCommByDevice,      // comm/util column of PollDevice (0, 1, any other 2)
  kCommOnCommScreen,  // as kCommByDevice, but only while the comm/util screen shows
  kUnitComm,          // unit A's comm/util column when PollDevice is 1, else unit B's
};

using ReplyDecoder = void (Replies::*)(std::string_view reply);

struct RequestInfo {
  RequestKind type;    // RequestType
  uint8_t device;      // 0 switch unit, 1 unit A, 2 unit B
  const char* text;    // mnemonic and carriage return
  uint8_t longFlag;    // LongTimeoutFlag
  ReplyDecoder decode;
  Redraw redraw;
  CommField commField;  // the comm/util field the reply fills
};

// The catalogue row of a RequestType, or nullptr for a value never sent.
const RequestInfo* FindRequest(int requestType);
// The device a RequestType belongs to (time-out grouping), or -1.
int DeviceOfRequest(int requestType);

}  // namespace trv

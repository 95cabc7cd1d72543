// The equipment on the line: each device is an instance of a kind, placed
// at a position of the system (the column it fills on the screens), and
// each kind has one table of what it can be asked and how its answers are
// read. A new kind is a new table; the instances say where it stands.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "devices/poll_sequence.h"
#include "screens/screen_field.h"

namespace trv {

class Replies;
struct Device;

enum class DeviceKind : uint8_t {
  kSwitchUnit,    // the QBX-316 that serves two terminals
  kTerminalUnit,  // an MXU-740, in the system or on its own
};

// Positions in the system: the switch unit, unit A, unit B.
constexpr int kDeviceCount = 3;

struct Device {
  DeviceKind kind;
  uint8_t position;       // kSwitchUnit, kUnitA, kUnitB
  std::string_view name;  // the equipment as the fault log and the station name it
};

// The system's devices, by position.
constexpr Device kSystemDevices[kDeviceCount] = {
    {DeviceKind::kSwitchUnit, 0, "QBX"},
    {DeviceKind::kTerminalUnit, 1, "Unit A"},
    {DeviceKind::kTerminalUnit, 2, "Unit B"},
};

// The device at a position. A reply has always been read as unit B's for
// any position past unit A, so that is where other values go.
constexpr const Device& DeviceAt(int position) {
  return kSystemDevices[position == 0 || position == 1 ? position : 2];
}

// What a decoder is handed: the device the reply is read for, and the
// comm/util field its request fills (kNoCommField for the others).
struct DecodeTarget {
  const Device& device;
  CommField commField = kNoCommField;
};

using ReplyDecoder = void (Replies::*)(const DecodeTarget& target, std::string_view reply);

// Which column is drawn again after a poll reply was decoded.
enum class Redraw : int8_t {
  kNone,
  kSwitchStatus,      // the switch unit's status column
  kUnitStatus,        // the unit's status column
  kUnitPreselects,    // likewise on the pre-select screen
  kCommByDevice,      // the device's comm/util column
  kCommOnCommScreen,  // as kCommByDevice, but only while the comm/util screen shows
  kUnitComm,          // the unit's comm/util column
};

// One request a kind answers: its word on the line (sent as word, "_" and
// a carriage return), and what is done with its reply.
struct KindRequest {
  std::string_view word;
  uint8_t longFlag;  // LongTimeoutFlag: the reply may take long
  ReplyDecoder decode;
  Redraw redraw;
  CommField commField;  // the comm/util field the reply fills
};

// A kind's capabilities: what it answers, what its turn asks on each
// polling screen (the status, pre-select and comm/util screens), and its
// fault indicators: the status fields from firstIndicatorField on, one
// text each (the fault log's and the MIB's).
struct KindCapabilities {
  DeviceKind kind;
  std::span<const KindRequest> requests;
  poll_steps::Sequence pollOn[poll_steps::kPollingScreens];
  uint8_t firstIndicatorField;
  std::span<const char* const> faultTexts;
};

const KindCapabilities& CapabilitiesOf(DeviceKind kind);
// The request of a kind by its word, or nullptr when the kind has none.
const KindRequest* FindKindRequest(DeviceKind kind, std::string_view word);

}  // namespace trv

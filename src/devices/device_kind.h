// The equipment on the line: each device is an instance of a kind, placed
// at a position of the system (the column it fills on the screens), and
// each kind has one table of what it can be asked and how its answers are
// read. A new kind is a new table; the instances say where it stands.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "devices/decoders.h"
#include "devices/device_field.h"
#include "devices/poll_sequence.h"

namespace trv {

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
  // How far right of its kind's table the device's column stands on the
  // status, pre-select and comm/util screens (unit B's is unit A's moved).
  int16_t columnShift[poll_steps::kPollingScreens];
  // What its comm/util address field shows before an address is known.
  const char* addressTemplate;
  // The command that sets its address in the redundant system: the switch
  // unit's own, or the switch unit's for the unit at that position.
  const char* addressCommand;
};

// The system's devices, by position.
constexpr Device kSystemDevices[kDeviceCount] = {
    {DeviceKind::kSwitchUnit, 0, "QBX", {0, 0, 0}, "X  ", "ASR_"},
    {DeviceKind::kTerminalUnit, 1, "Unit A", {0, 0, 0}, "XX ", "ASA_"},
    {DeviceKind::kTerminalUnit, 2, "Unit B", {26, 26, 27}, "XXX", "ASB_"},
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
  Decoder decode;    // what reads its reply
  Redraw redraw;
  CommField commField;  // the comm/util field the reply fills
};

// One field of a kind's column on a polling screen, where the kind's
// first column puts it.
struct KindField {
  const char* label;
  int16_t row;  // 0: a placeholder entry, not drawn
  int16_t column;
  int16_t width;
  const char* templ;         // the text before the first reply; nullptr: the kind has no such field
  const char* command;       // the word of the command that sets it ("ULS_"); nullptr: none of its own
  bool slowCommand = false;  // the device takes longer to answer that command
};

// A kind's fields on one screen: the table, repeated rowStep rows further
// down (the three pre-selects); the screen's entries past them are
// placeholders.
struct KindFields {
  std::span<const KindField> fields;
  uint8_t repeats = 1;
  int16_t rowStep = 0;
};

// One reading of the MIB's reading table: a status field, the unit of
// the shown text, and the unit of the integer (the shown number times
// 10^decimals).
struct MibReading {
  int field;
  const char* units;
  int decimals;
  const char* valueUnits;
  bool only740R = false;  // carried only by units that report a 740R (as on the screen)
};

// A kind's capabilities: what it answers, what its turn asks and which
// fields it shows on each polling screen (the status, pre-select and
// comm/util screens), its fault indicators: the status fields from
// firstIndicatorField on, one text each (the fault log's and the MIB's),
// and its readings in the MIB.
struct KindCapabilities {
  DeviceKind kind;
  std::span<const KindRequest> requests;
  poll_steps::Sequence pollOn[poll_steps::kPollingScreens];
  KindFields fieldsOn[poll_steps::kPollingScreens];
  uint8_t firstIndicatorField;
  std::span<const char* const> faultTexts;
  std::span<const MibReading> mibReadings;
};

const KindCapabilities& CapabilitiesOf(DeviceKind kind);
// The request of a kind by its word, or nullptr when the kind has none.
const KindRequest* FindKindRequest(DeviceKind kind, std::string_view word);
// A kind's fields on a screen (kStatusScreen, kPreselectScreen,
// kCommUtilScreen), or nullptr on the screens that show no device's.
const KindFields* FieldsOn(DeviceKind kind, int screenId);
// A device's field on a screen as its kind defines it (the first
// pre-select's for the others), or nullptr when the kind has none there.
const KindField* FieldOf(const Device& device, int screenId, int field);
// The word of the command that sets a device's field on a screen, empty
// when the field has none of its own.
std::string_view FieldCommandOf(const Device& device, int screenId, int field);

}  // namespace trv

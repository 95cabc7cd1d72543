// What each editable field sends when it is confirmed: one row per field of
// each screen with fields, with what the row checks of the typed value and
// the command it builds. A field without a row sends the bare frame, so
// that its reply still ends the edit.
#pragma once

#include <cstdint>
#include <span>

#include "core/bounded_text.h"
#include "screens/screen_field.h"

namespace trv {

class Commands;
class Link;
class Screens;

// The field confirmed, as a row's handler sees it.
struct ConfirmedField {
  int device;  // 0 switch unit, 1 unit A, 2 unit B
  int field;
  bool redundant;
  ScreenField& entry;
  Screens& screens;
  Link& link;  // its frame holds "<address/" so far; the handler appends the command
};

// What confirming the field puts on the line.
enum class FieldSends : uint8_t {
  kFrame,        // the frame, closed with its carriage return
  kAcquisition,  // an acquisition, which does its own traffic
};

// The devices a row is for, as a bit set of device slots.
enum DeviceMask : uint8_t {
  kSwitchUnitOnly = 1u << 0,
  kUnitsOnly = (1u << 1) | (1u << 2),
  kEveryDevice = kSwitchUnitOnly | kUnitsOnly,
};

struct FieldCommand {
  int field;
  uint8_t devices;  // DeviceMask
  // The answer takes the device longer, whatever its kind says (the kind's
  // table marks the commands it is slow to answer).
  bool longTimeout;
  FieldSends (*build)(const ConfirmedField& confirmed, Commands& commands);
};

struct ScreenCommands {
  int screenId;  // the screen descriptor's id
  // The time-out of a field without a row.
  bool longTimeout;
  // A field that shows no value (a label) sends the bare frame.
  bool needsValue;
  std::span<const FieldCommand> rows;
};

// The commands of a screen's fields, or nullptr for a screen without.
const ScreenCommands* CommandsOfScreen(int screenId);
// The row of (device, field) on that screen, or nullptr.
const FieldCommand* FieldRowOf(const ScreenCommands& screen, int device, int field);

}  // namespace trv

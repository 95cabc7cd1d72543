// A screen as one unit of data: how it is drawn, whether it polls and with
// which sequence, its key legend and its field table. ShowScreen is the
// only way onto a screen, so every screen is entered the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/settings.h"

#include "screens/screen_field.h"

namespace trv {

struct Console;
class Screens;

// The request sequences a screen polls with (poll/poll_scheduler_steps.cpp
// holds one per device for each); kNone sends nothing of its own accord.
enum class PollSequence : uint8_t { kNone, kStatus, kPreselect, kCommUtil };

// One line of a screen's key legend, at (row, column) of the text window
// the screen's drawing has open when it draws the legend.
struct LegendLine {
  int row;
  int column;
  const char* text;
};

// Rows of a key table (input/key_dispatcher_tables.h): the first row whose
// key and guard match acts.
struct KeyBinding;
struct KeyRows {
  const KeyBinding* rows = nullptr;
  std::size_t count = 0;
};
// A screen's own keys: extended keys by scan code, ordinary keys by byte,
// and the row for any other byte (typing), if the screen takes typing.
struct ScreenKeys {
  KeyRows extended;
  KeyRows ordinary;
  KeyRows otherBytes;
};

// The fields a screen shows and edits, device-major (screens/screens.h);
// fieldsPerDevice 0 for a screen without fields. The screen shows the
// fields of the devices from firstDevice on (the switch unit has no
// pre-selects).
struct FieldTable {
  int fieldsPerDevice = 0;
  ScreenField& (Screens::*entry)(int device, int field) = nullptr;
  int firstDevice = kSwitchUnit;
  // The blanks that clear a field's value before it is drawn again, by
  // field; nullptr: four for every field.
  int (*blankWidth)(int field) = nullptr;
};

// The settable fields the cursor cycles through with Home, Tab, Up and
// Down: runs of fields of one device (first, first + step, ... last), the
// devices in order, so that the last field of a device leads to the first
// of the next.
struct FieldRun {
  uint8_t device;
  uint8_t firstField;
  uint8_t lastField;
  uint8_t step;
};
struct SelectionRing {
  const FieldRun* runs = nullptr;
  std::size_t count = 0;
};
// A screen's ring in each configuration (none for a screen without fields).
struct SelectionRings {
  SelectionRing single;
  SelectionRing redundant;
};

struct ScreenDescriptor {
  int id;
  const char* name;
  // Draws the screen onto the cleared screen; the screen is already the
  // one shown when it runs.
  void (*draw)(Console& c);
  // What entering it starts after the drawing (the selection, the poll
  // cycle), or nullptr.
  void (*entered)(Console& c);
  PollSequence polls;
  std::span<const LegendLine> legend;
  FieldTable fields;
  // Its own key rows; the function keys that change screens are shared.
  const ScreenKeys* keys;
  SelectionRings rings;

  bool Polls() const { return polls != PollSequence::kNone; }
  bool HasFields() const { return fields.fieldsPerDevice > 0; }
};

// The descriptor of a screen id, or nullptr for an id that is no screen.
const ScreenDescriptor* FindScreen(int screenId);
// The screen's selection ring in the configuration, or nullptr for a
// screen without settable fields or an unknown id.
const SelectionRing* SelectionRingOf(int screenId, bool redundant);
// Whether the screen polls the equipment (false for an unknown id).
bool IsPollingScreen(int screenId);
// The screen's poll sequence (kNone for an unknown id).
PollSequence PollSequenceOf(int screenId);
// Clears the screen, makes screenId the one shown and draws it.
void ShowScreen(Console& c, int screenId);

}  // namespace trv

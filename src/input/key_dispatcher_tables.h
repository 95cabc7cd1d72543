// The key tables of the dispatcher: which key does what on which screen.
// Each screen's own rows are named by its descriptor (console/screen_table.cpp);
// the function keys that move between screens are shared rows, each with
// the screens it applies to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screens/screen_descriptor.h"
#include "screens/screen_set.h"

namespace trv {

struct Console;

enum class KeyGuard : uint8_t {
  None,
  NoEntryOpen,     // no field entry or terminal choice is open
  ChoiceOpen,      // a baud or parity choice is open in terminal mode
  NothingTyped,    // the entry position is still on the field's first column
  SomethingTyped,  // a character was typed into the field
};


// Whether a key is taken while a poll is outstanding. A key that puts a
// frame on the line, or opens what will (a choice of speed or parity, the
// fault re-check), waits for the reply or its time-out: the line is half
// duplex. Every other key acts at once.
// Waits: the key sends, so it waits for the line while a request is out.
// WaitsOnPcLine: it waits where the field selected is the speed or parity
// of the device on the PC's own line (a step there retunes the PC's line at
// the next received burst, which must be its command's answer).
enum class KeyLine : uint8_t { AtOnce, Waits, WaitsOnPcLine };

struct KeyBinding {
  int firstKey;  // byte or scan code; a range for the Alt digit keys
  int lastKey;
  KeyGuard guard;
  void (*action)(Console& c, int key);
  // The action changes the equipment or the records (a command, a line, a
  // macro, a stored file): refused on a console that only watches.
  bool changes = false;
  KeyLine line = KeyLine::AtOnce;
};

// Marks a row whose action a watching console refuses.
constexpr bool kChanges = true;
constexpr bool kChangesNothing = false;

// Stands for "any other byte" in kOtherByteTable.
constexpr int kAnyByte = -1;

// A row of the shared function keys, for the screens it lists.
struct SharedKeyBinding {
  ScreenSet screens;
  KeyBinding binding;
};
extern const SharedKeyBinding kSharedKeyTable[];
extern const std::size_t kSharedKeyCount;

// The rows of each screen's own keys (ScreenKeys: screens/screen_descriptor.h).
// The three field screens share theirs; the status screen adds F6.
extern const ScreenKeys kStatusKeys;
extern const ScreenKeys kFieldScreenKeys;
extern const ScreenKeys kTerminalKeys;
extern const ScreenKeys kFaultLogKeys;
extern const ScreenKeys kMacroKeys;

}  // namespace trv

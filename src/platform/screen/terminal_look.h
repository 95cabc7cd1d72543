// How the screen's marks, emphasis and cursor are shown on the operator's
// terminal, decided from what its terminfo entry says it can do.
//
// A short mark under a cell is an underline where the terminal can draw one
// on coloured text; the Linux text console cannot (its ncv forbids underline
// together with colour), and gets reverse video instead. Emphasised text
// (the selected fault-log line, an open entry) stands out by its colour; a
// terminal without colours shows it in reverse, standout or bold, the first
// of them it has.
#pragma once

#include <string>

namespace trv {

// The attributes of a terminfo entry that the look is chosen from.
struct TerminalCapabilities {
  int colours = 0;        // colors#, 0 without colours
  int noColourVideo = 0;  // ncv#: attributes that cannot go with colour
  bool underline = false; // smul
  bool reverse = false;   // rev
  bool standout = false;  // smso
  bool bold = false;      // bold
  bool veryVisibleCursor = false;  // cvvis (the blinking cursor of most terminals)
  bool cursorAddressing = false;   // cup: without it no screen can be drawn
};

enum class CellAttribute { None, Underline, Reverse, Standout, Bold };

struct TerminalLook {
  CellAttribute mark = CellAttribute::Underline;
  CellAttribute emphasis = CellAttribute::None;
  // curs_set level for a shown cursor: 2 (very visible, which blinks on
  // terminals that can) where the terminal has it, else 1.
  int shownCursor = 1;
};

TerminalLook LookFor(const TerminalCapabilities& caps);

// The capabilities of the terminal ncurses has set up (cur_term).
TerminalCapabilities CurrentTerminalCapabilities();

// The capabilities of a terminal type in this machine's terminfo database;
// false if it has no such entry. Leaves the current terminal as it was.
bool CapabilitiesOfTerminalType(const std::string& name, TerminalCapabilities& caps);

}  // namespace trv

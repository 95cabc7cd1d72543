/*
 * Reads a terminfo entry through ncurses into plain flags and numbers, then picks from these the
 * attributes and cursor level for the screen. LookFor works on the struct alone and needs no
 * terminal. CurrentTerminalCapabilities reads cur_term, so an entry must be set up before it runs;
 * CapabilitiesOfTerminalType loads one itself for that.
 */
#include "platform/screen/terminal_look.h"

#include "platform/screen/curses_headers.h"

#include <fcntl.h>
#include <unistd.h>

namespace trv {

namespace {

// Bits of ncv#, in the order of the terminfo manual.
constexpr int kNcvStandout = 1, kNcvUnderline = 2, kNcvReverse = 4, kNcvBold = 32;

// tigetstr gives null for an absent string and -1 for a name that is no string capability.
bool HasString(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0';
}

int Number(const char* name) {
  const int n = tigetnum(const_cast<char*>(name));
  return n < 0 ? 0 : n;
}

}  // namespace

TerminalLook LookFor(const TerminalCapabilities& caps) {
  // ncv matters only where colour is drawn at all.
  const int forbidden = caps.colours > 0 ? caps.noColourVideo : 0;
  const bool underline = caps.underline && !(forbidden & kNcvUnderline);
  const bool reverse = caps.reverse && !(forbidden & kNcvReverse);
  const bool standout = caps.standout && !(forbidden & kNcvStandout);
  const bool bold = caps.bold && !(forbidden & kNcvBold);
  auto firstOf = [&] {
    if (reverse) return CellAttribute::Reverse;
    if (standout) return CellAttribute::Standout;
    if (bold) return CellAttribute::Bold;
    return CellAttribute::None;
  };
  TerminalLook look;
  // With 8 colours, ncv 2, smul and rev, underline is ruled out and the mark becomes Reverse,
  // while emphasis stays None.
  look.mark = underline ? CellAttribute::Underline : firstOf();
  // Eight colours are enough to tell the selected line from the others.
  look.emphasis = caps.colours >= 8 ? CellAttribute::None : firstOf();
  look.shownCursor = caps.veryVisibleCursor ? 2 : 1;
  return look;
}

TerminalCapabilities CurrentTerminalCapabilities() {
  TerminalCapabilities caps;
  caps.colours = Number("colors");
  caps.noColourVideo = Number("ncv");
  caps.underline = HasString("smul");
  caps.reverse = HasString("rev");
  caps.standout = HasString("smso");
  caps.bold = HasString("bold");
  caps.veryVisibleCursor = HasString("cvvis");
  caps.cursorAddressing = HasString("cup");
  return caps;
}

bool CapabilitiesOfTerminalType(const std::string& name, TerminalCapabilities& caps) {
  TERMINAL* const previous = cur_term;
  const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  int error = 0;
  // Given an error pointer, setupterm returns a failure instead of ending the program.
  const bool found = setupterm(name.c_str(), fd, &error) == OK;
  if (found) {
    // Must come before previous is restored, as the lookups read cur_term; caps is left untouched
    // when the type is not found.
    caps = CurrentTerminalCapabilities();
    del_curterm(cur_term);
  }
  set_curterm(previous);
  if (fd >= 0) close(fd);
  return found;
}

}  // namespace trv

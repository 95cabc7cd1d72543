// A console started as if configured, on the terminal-mode screen, with the
// keys driven through the key dispatcher.
#pragma once

#include <string>

#include "platform/keyboard/keyboard.h"
#include "support/rig.h"

namespace trv::testing {

class TerminalFixture {
 public:
  Rig rig;
  Console& c = *rig.console;

  // BaudIndex 6 (19200) and even parity unless told otherwise.
  void Start(int baudIndex = 6, int parityIndex = 0, bool redundant = true, int address = 1) {
    rig.StartAsIfConfigured(redundant, address, baudIndex, parityIndex);
    Press(scan::F4);
  }
  void Press(int scanCode) {
    rig.keyboard.PressExtended(scanCode);
    Settle();
  }
  void Type(const std::string& bytes) {
    rig.keyboard.Type(bytes);
    Settle();
  }
  void Enter() { Type("\r"); }
  void Settle() {
    rig.RunUntil([this] { return rig.keyboard.Pending() == 0; }, 5.0);
  }
  std::string LastSent() const { return rig.serial.sent.empty() ? "" : rig.serial.sent.back().bytes; }
  // A cell of the panel or echo window (both start at screen row 3, column 2).
  char PanelAt(int row, int column) const { return rig.screen.CharAt(row + 2, column + 1); }
  std::string PanelText(int row, int column, int length) const {
    return rig.screen.TextAt(row + 2, column + 1, length);
  }
};

}  // namespace trv::testing

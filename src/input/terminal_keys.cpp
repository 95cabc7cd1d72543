// Typing on the terminal-mode and key-definition screens, which share the
// terminal line (the terminal's), and resetting all macros.
#include "console/console.h"

namespace trv {

void Input::TerminalTypeCharacter() {
  char ch = keyBuffer_[0];
  if (ch == '\0') return;
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  if (c_.core.ScreenId() == kMacroScreen)
    c_.terminal.TypeIntoMacro(ch);
  else if (c_.core.ScreenId() == kTerminalScreen)
    c_.terminal.TypeIntoLine(ch);
}

void Input::ResetAllMacros() {
  c_.terminal.ResetAllMacros();
  ShowScreen(c_, kMacroScreen);
}

}  // namespace trv

// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

void Input::TerminalTypeCharacter() { }
void Input::TerminalBackspace() { }
void Input::OpenBaudChoice() { }
void Input::OpenParityChoice() { }
void Input::MoveChoiceMark(bool up) { }
void Input::ConfirmBaudChoice() { }
void Input::ConfirmParityChoice() { }
void Input::TransmitTerminalLine() { }
void Input::StoreMacroText() { }
void Input::ResetAllMacros() { }

}  // namespace trv

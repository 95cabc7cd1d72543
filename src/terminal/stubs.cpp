// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

// The bodies in this file do nothing and return at once. A program may hold one definition of each
// member, so this file cannot be linked together with the sources that define the same members.
void Terminal::ShowTerminalScreen() { }
void Terminal::DrawBaudMark() { }
void Terminal::ClearBaudMarks() { }
void Terminal::DrawParityMark() { }
void Terminal::ClearParityMarks() { }
void Terminal::SetEchoWindow() { }
void Terminal::SetPanelWindow() { }
void Terminal::EchoNewLine() { }
void Terminal::LoadKeyMacros() { }
void Terminal::SaveKeyMacros() { }
void Terminal::ShowMacroScreen() { }
void Terminal::SelectPreviousMacro() { }
void Terminal::SelectNextMacro() { }
void Terminal::MoveMacroCursorRight() { }
void Terminal::MoveMacroCursorLeft() { }
void Terminal::EraseMacroCharacter() { }
// The index is not looked at.
void Terminal::SendKeyMacro(int index) { }

}  // namespace trv

// Typing on the terminal-mode and key-definition screens, which share the
// terminal line: typed characters, Backspace, storing a macro's text and
// resetting all macros.
#include "core/console.h"

namespace trv {

namespace {

// The terminal line keeps room for the carriage return sent after it.
constexpr std::size_t kMaxTypedCharacters = 60;
// A macro's definition holds at most 19 characters.
constexpr int kMacroEntryColumns = 20;
constexpr int kFirstMacroRow = 5;
constexpr int kMacroCount = 10;
constexpr int kDefinitionColumn = 57;

// Stores ch at pos followed by a terminator. A position beyond the text
// (reached with the Right key on the key-definition screen) is filled with
// blanks, as the screen shows it.
void StoreAt(BoundedText<62>& line, std::size_t pos, char ch) {
  while (line.size() < pos && line.size() < line.Limit()) line.Append(' ');
  line.PutAt(pos, ch);
}

}  // namespace

void Input::TerminalTypeCharacter() {
  char ch = KeyBuffer[0];
  if (ch == '\0') return;
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  Screen& s = c_.screen();

  if (c_.core.ScreenId() == kMacroScreen) {
    if (c_.screens.selection().EntryColumn() >= kMacroEntryColumns) return;
    // The key file holds a definition between quotation marks on one line:
    // these characters could not be read back.
    if (ch == '"' || ch == '\n' || ch == '\r') return;
    // Storing the character drops the text after it; the field shows that.
    BoundedText<kMacroEntryColumns + 1> shown;
    shown.Format("%c%*s", ch, kMacroEntryColumns - c_.screens.selection().EntryColumn(), "");
    s.SetTextPosition(MacroCursorRow, MacroCursorColumn);
    s.OutText(shown.view());
    StoreAt(TerminalLine, TerminalLinePointer, ch);
    ++TerminalLinePointer;
    c_.screens.selection().AdvanceEntryColumn(kMacroEntryColumns);
    ++MacroCursorColumn;
    s.SetTextPosition(MacroCursorRow, MacroCursorColumn);
    return;
  }

  if (c_.core.ScreenId() != kTerminalScreen) return;
  if (TerminalLinePointer >= kMaxTypedCharacters) return;
  StoreAt(TerminalLine, TerminalLinePointer, ch);
  ++TerminalLinePointer;
  // While a choice is open the cursor stands on its mark in the panel; the
  // character is kept in the line but not written over the panel.
  if (BaudChoiceOpen || ParityChoiceOpen) return;
  c_.terminal.WriteEchoText(std::string_view(&ch, 1));
}

void Input::TerminalBackspace() {
  if (TerminalLinePointer == 0) return;
  --TerminalLinePointer;
  // What is erased on the screen is not sent either.
  TerminalLine.Truncate(TerminalLinePointer);
  if (BaudChoiceOpen || ParityChoiceOpen) return;
  Screen& s = c_.screen();
  TextPosition pos = s.GetTextPosition();
  if (pos.column > 1) {
    --pos.column;
  } else if (pos.row > 1) {
    // The line ran on from the end of the row above.
    const TextWindow w = s.GetTextWindow();
    --pos.row;
    pos.column = w.right - w.left + 1;
  } else {
    return;
  }
  s.SetTextPosition(pos.row, pos.column);
  s.OutText(" ");
  s.SetTextPosition(pos.row, pos.column);
}

void Input::StoreMacroText() {
  const std::size_t blank = TerminalLine.Find(" ");
  if (blank != std::string_view::npos) TerminalLine.Truncate(blank);
  if (TerminalLine.size() >= static_cast<std::size_t>(kMacroEntryColumns)) return;
  const int index = MacroCursorRow - kFirstMacroRow;
  if (index >= 0 && index < kMacroCount) {
    c_.terminal.KeyMacro[index] = TerminalLine;
    // The row shows what was stored: a text cut at a blank loses its tail.
    c_.terminal.DrawMacroDefinition(index);
  }
  Screen& s = c_.screen();
  c_.screens.selection().ReturnToFirstColumn();
  MacroCursorColumn = kDefinitionColumn;
  s.SetTextPosition(16, 50);
  s.OutText("             ");
  s.SetTextPosition(MacroCursorRow, MacroCursorColumn);
  TerminalLinePointer = 0;
}

void Input::ResetAllMacros() {
  for (BoundedText<20>& macro : c_.terminal.KeyMacro) macro = "none";
  c_.terminal.SaveKeyMacros();
  ShowScreen(c_, kMacroScreen);
}

}  // namespace trv

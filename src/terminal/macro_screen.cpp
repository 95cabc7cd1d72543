// The key-definition screen: the ten macro definitions with the operator's
// instructions, and the keys that move the entry position among them.
#include <algorithm>
#include <iterator>

#include "core/console.h"
#include "terminal/text_at.h"

namespace trv {

namespace {

constexpr int kFirstMacroRow = 5;
constexpr int kLastMacroRow = 14;
constexpr int kDefinitionColumn = 57;
// Entry positions 1..20 cover columns 57..76.
constexpr int kLastEntryColumn = 20;

constexpr const char* kInstructions[] = {
    "Use the Up/Down Arrows to",
    "select the desired key.",
    "Type in the desired string",
    "exactly as you want it to",
    "be transmitted and then press",
    "Enter to include a carriage",
    "return. Save string with",
    "<ALT>S.",
    "                            ",
    "NOTE: You must SAVE in order",
    "for changes to be stored for",
    "use during future sessions!",
};

void MacroBoxes(int w, int h, BoxLayout out[5]) {
  const int bar = 5 * h / 8 + 30;
  const BoxLayout boxes[5] = {
      {BoxColour::kFrame, true, 0, 33, w - 1, h - 88},
      {BoxColour::kErase, true, 8, 41, w - 9, h - 96},
      {BoxColour::kErase, false, 4, 37, w - 5, h - 92},
      {BoxColour::kFrame, true, 280, 41, 284, bar},
      {BoxColour::kFrame, true, 8, bar, w - 9, bar + 4},
  };
  std::copy(std::begin(boxes), std::end(boxes), out);
}

}  // namespace

void Terminal::DrawMacroDefinition(int index) {
  if (index < 0 || index > kLastMacroRow - kFirstMacroRow) return;
  Screen& s = c_.screen();
  const TextPosition keep = s.GetTextPosition();
  BoundedText<kLastEntryColumn + 1> field;
  field.Format("%-*s", kLastEntryColumn, KeyMacro[index].c_str());
  WriteTextAt(s, kFirstMacroRow + index, kDefinitionColumn, field.view());
  s.SetTextPosition(keep.row, keep.column);
}

void Terminal::ShowMacroScreen() {
  Screen& s = c_.screen();
  Input& input = c_.input;
  const ColourRoles& colours = c_.colours;
  // A choice left open in terminal mode would keep EditActive set, and with
  // it Alt+X and F4 could never leave this screen: it ends here unsent.
  if (input.BaudChoiceOpen || input.ParityChoiceOpen) {
    input.BaudChoiceOpen = false;
    input.ParityChoiceOpen = false;
    c_.core.CloseEntry();
  }

  s.SetTextColour(colours.TextColour);
  BoxLayout boxes[5];
  MacroBoxes(c_.core.ScreenWidth(), c_.core.ScreenHeight(), boxes);
  DrawBoxLayouts(s, colours, boxes);

  s.SetTextWindow(1, 1, 27, 79);
  WriteTerminalModeTitle(s, c_.settings.Redundant == 1);
  WriteTextAt(s, 2, 24, "KEY DEFINITION / MACROS SCREEN");

  s.SetTextWindow(4, 2, 23, 79);
  WriteTextAt(s, 2, 8, "User Instructions");
  WriteTextAt(s, 3, 40, "Available Keys     Definition");
  int row = 4;
  for (const char* line : kInstructions) WriteTextAt(s, row++, 4, line);
  BoundedText<16> label;
  for (int i = 0; i <= kLastMacroRow - kFirstMacroRow; ++i) {
    label.Format("<Alt>%i   --", i);
    WriteTextAt(s, kFirstMacroRow + i, 43, label.view());
    WriteTextAt(s, kFirstMacroRow + i, kDefinitionColumn, KeyMacro[i].view());
  }
  c_.screens.DrawKeyLegend(kMacroScreen);

  input.MacroCursorRow = kFirstMacroRow;
  input.MacroCursorColumn = kDefinitionColumn;
  s.SetTextPosition(input.MacroCursorRow, input.MacroCursorColumn);
  c_.screens.selection().ReturnToFirstColumn();
  input.TerminalLine = KeyMacro[0];
  input.TerminalLinePointer = 0;
}

void Terminal::SelectPreviousMacro() {
  Input& input = c_.input;
  // Text typed on the row being left but not stored with Enter is not its
  // definition; the row shows its definition again.
  DrawMacroDefinition(input.MacroCursorRow - kFirstMacroRow);
  input.MacroCursorRow = input.MacroCursorRow <= kFirstMacroRow || input.MacroCursorRow > kLastMacroRow
                             ? kLastMacroRow
                             : input.MacroCursorRow - 1;
  input.MacroCursorColumn = kDefinitionColumn;
  c_.screens.selection().ReturnToFirstColumn();
  c_.screen().SetTextPosition(input.MacroCursorRow, input.MacroCursorColumn);
  input.TerminalLinePointer = 0;
  input.TerminalLine = KeyMacro[input.MacroCursorRow - kFirstMacroRow];
}

void Terminal::SelectNextMacro() {
  Input& input = c_.input;
  DrawMacroDefinition(input.MacroCursorRow - kFirstMacroRow);
  input.MacroCursorRow = input.MacroCursorRow >= kLastMacroRow || input.MacroCursorRow < kFirstMacroRow
                             ? kFirstMacroRow
                             : input.MacroCursorRow + 1;
  input.MacroCursorColumn = kDefinitionColumn;
  c_.screens.selection().ReturnToFirstColumn();
  c_.screen().SetTextPosition(input.MacroCursorRow, input.MacroCursorColumn);
  input.TerminalLinePointer = 0;
  input.TerminalLine = KeyMacro[input.MacroCursorRow - kFirstMacroRow];
}

void Terminal::MoveMacroCursorRight() {
  Input& input = c_.input;
  if (!c_.screens.selection().AdvanceEntryColumn(kLastEntryColumn)) return;
  ++input.MacroCursorColumn;
  ++input.TerminalLinePointer;
  c_.screen().SetTextPosition(input.MacroCursorRow, input.MacroCursorColumn);
}

void Terminal::MoveMacroCursorLeft() {
  Input& input = c_.input;
  if (!c_.screens.selection().BackEntryColumn()) return;
  --input.MacroCursorColumn;
  if (input.TerminalLinePointer > 0) --input.TerminalLinePointer;
  c_.screen().SetTextPosition(input.MacroCursorRow, input.MacroCursorColumn);
}

void Terminal::EraseMacroCharacter() {
  Input& input = c_.input;
  if (!c_.screens.selection().BackEntryColumn()) return;
  --input.MacroCursorColumn;
  Screen& s = c_.screen();
  // The erased character and all after it leave the definition and the field.
  BoundedText<kLastEntryColumn + 1> blanks;
  blanks.Format("%*s", kLastEntryColumn + 1 - c_.screens.selection().EntryColumn(), "");
  WriteTextAt(s, input.MacroCursorRow, input.MacroCursorColumn, blanks.view());
  s.SetTextPosition(input.MacroCursorRow, input.MacroCursorColumn);
  if (input.TerminalLinePointer > 0) --input.TerminalLinePointer;
  input.TerminalLine.Truncate(input.TerminalLinePointer);
}

}  // namespace trv

// The key-definition screen: the ten macro definitions with the operator's
// instructions, and the keys that move the entry position among them.
#include <algorithm>
#include <iterator>

#include "platform/platform.h"
#include "screens/screens.h"
#include "terminal/terminal.h"
#include "terminal/text_at.h"

namespace trv {

namespace {

// Rows and columns count within the text window that ShowMacroScreen sets last. Row minus
// kFirstMacroRow is the macro's index: row 5 is macro 0 and row 14 is macro 9.
constexpr int kFirstMacroRow = 5;
constexpr int kLastMacroRow = 14;
constexpr int kDefinitionColumn = 57;
// Entry positions 1..20 cover columns 57..76.
constexpr int kLastEntryColumn = 20;
// A macro's definition holds at most 19 characters.
constexpr int kMacroEntryColumns = kLastEntryColumn;

// Written one per row from row 4, so the twelve lines end at row 15. They share rows with the key
// labels and must end before column 43, where those begin.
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
  // The height at which the upright bar ends and the level one begins, so both meet. A height of
  // 480 gives 5 * 480 / 8 + 30 = 330, and the level bar then spans 330 to 334.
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
  // The Select methods pass the cursor row less 5 without checking it; a row outside the table
  // ends here with nothing drawn.
  if (index < 0 || index > kLastMacroRow - kFirstMacroRow) return;
  Screen& s = platform_.screen;
  const TextPosition keep = s.GetTextPosition();
  BoundedText<kLastEntryColumn + 1> field;
  // Padded to the full 20 columns so that a short definition also wipes what a longer text left
  // behind: "RUN^M" is written with 15 blanks after it.
  field.Format("%-*s", kLastEntryColumn, keyMacro_[index].c_str());
  WriteTextAt(s, kFirstMacroRow + index, kDefinitionColumn, field.view());
  s.SetTextPosition(keep.row, keep.column);
}

// Draws the whole screen, then puts the entry state at the first macro. The title needs the large
// window and the table the smaller one, so the order of the two window settings matters.
void Terminal::ShowMacroScreen(int width, int height) {
  Screen& s = platform_.screen;
  s.SetTextColour(colours_.TextColour);
  BoxLayout boxes[5];
  MacroBoxes(width, height, boxes);
  DrawBoxLayouts(s, colours_, boxes);

  s.SetTextWindow(1, 1, 27, 79);
  WriteTerminalModeTitle(s, settings_.Redundant() == 1);
  WriteTextAt(s, 2, 24, "KEY DEFINITION / MACROS SCREEN");

  // This window stays set on return; the other macro methods place their text and cursor by it.
  s.SetTextWindow(4, 2, 23, 79);
  WriteTextAt(s, 2, 8, "User Instructions");
  WriteTextAt(s, 3, 40, "Available Keys     Definition");
  int row = 4;
  for (const char* line : kInstructions) WriteTextAt(s, row++, 4, line);
  BoundedText<16> label;
  for (int i = 0; i <= kLastMacroRow - kFirstMacroRow; ++i) {
    label.Format("<Alt>%i   --", i);
    WriteTextAt(s, kFirstMacroRow + i, 43, label.view());
    WriteTextAt(s, kFirstMacroRow + i, kDefinitionColumn, keyMacro_[i].view());
  }
  screens_.DrawKeyLegend(kMacroScreen);

  // The entry position is held in several places that must move together: the cursor row and
  // column, the selection's entry column, counted from 1, and terminalLinePointer_, counted from
  // 0.
  macroCursorRow_ = kFirstMacroRow;
  macroCursorColumn_ = kDefinitionColumn;
  s.SetTextPosition(macroCursorRow_, macroCursorColumn_);
  screens_.selection().ReturnToFirstColumn();
  // terminalLine_ is a working copy. Typing and erasing change only this copy until StoreMacroText
  // writes it back to keyMacro_.
  terminalLine_ = keyMacro_[0];
  terminalLinePointer_ = 0;
}

void Terminal::SelectPreviousMacro() {
  // Text typed on the row being left but not stored with Enter is not its
  // definition; the row shows its definition again.
  DrawMacroDefinition(macroCursorRow_ - kFirstMacroRow);
  // Wraps at the top: row 9 goes to 8, row 5 to 14, and a row outside the table also lands on 14.
  // The redraw above has to come first, while the row still names the macro being left.
  macroCursorRow_ =
      macroCursorRow_ <= kFirstMacroRow || macroCursorRow_ > kLastMacroRow ? kLastMacroRow : macroCursorRow_ - 1;
  macroCursorColumn_ = kDefinitionColumn;
  screens_.selection().ReturnToFirstColumn();
  platform_.screen.SetTextPosition(macroCursorRow_, macroCursorColumn_);
  terminalLinePointer_ = 0;
  terminalLine_ = keyMacro_[macroCursorRow_ - kFirstMacroRow];
}

void Terminal::SelectNextMacro() {
  DrawMacroDefinition(macroCursorRow_ - kFirstMacroRow);
  // The mirror of SelectPreviousMacro: row 14 or a row outside the table goes to row 5.
  macroCursorRow_ =
      macroCursorRow_ >= kLastMacroRow || macroCursorRow_ < kFirstMacroRow ? kFirstMacroRow : macroCursorRow_ + 1;
  macroCursorColumn_ = kDefinitionColumn;
  screens_.selection().ReturnToFirstColumn();
  platform_.screen.SetTextPosition(macroCursorRow_, macroCursorColumn_);
  terminalLinePointer_ = 0;
  // Loading the new row's definition discards whatever was typed on the old row and not stored.
  terminalLine_ = keyMacro_[macroCursorRow_ - kFirstMacroRow];
}

void Terminal::MoveMacroCursorRight() {
  // The selection holds the limit; when it refuses the step, neither the cursor nor the line
  // pointer may move, or they would drift apart.
  if (!screens_.selection().AdvanceEntryColumn(kLastEntryColumn)) return;
  ++macroCursorColumn_;
  // The pointer may pass the end of the text. StoreInLine fills such a gap with blanks when a
  // character is typed there, and StoreMacroText later cuts at the first blank.
  ++terminalLinePointer_;
  platform_.screen.SetTextPosition(macroCursorRow_, macroCursorColumn_);
}

void Terminal::MoveMacroCursorLeft() {
  if (!screens_.selection().BackEntryColumn()) return;
  --macroCursorColumn_;
  // Stops at zero, as the pointer is a position in the text.
  if (terminalLinePointer_ > 0) --terminalLinePointer_;
  platform_.screen.SetTextPosition(macroCursorRow_, macroCursorColumn_);
}

void Terminal::EraseMacroCharacter() {
  if (!screens_.selection().BackEntryColumn()) return;
  --macroCursorColumn_;
  Screen& s = platform_.screen;
  // The erased character and all after it leave the definition and the field.
  BoundedText<kLastEntryColumn + 1> blanks;
  // The entry column has already stepped back here. Going from column 6 to 5 gives 21 - 5 = 16
  // blanks, which cover columns 5 to 20, the rest of the field.
  blanks.Format("%*s", kLastEntryColumn + 1 - screens_.selection().EntryColumn(), "");
  WriteTextAt(s, macroCursorRow_, macroCursorColumn_, blanks.view());
  s.SetTextPosition(macroCursorRow_, macroCursorColumn_);
  if (terminalLinePointer_ > 0) --terminalLinePointer_;
  // With "ABCDEF" and the pointer at 5, the pointer drops to 4 and "ABCD" remains: the E is erased
  // and the F after it goes too.
  terminalLine_.Truncate(terminalLinePointer_);
}

void Terminal::TypeIntoMacro(char ch) {
  // Column 20 takes no character, so the last one typed stands in column 19 and the text stays
  // within 19 characters.
  if (screens_.selection().EntryColumn() >= kMacroEntryColumns) return;
  // The key file holds a definition between quotation marks on one line:
  // these characters could not be read back.
  if (ch == '"' || ch == '\n' || ch == '\r') return;
  Screen& s = platform_.screen;
  // Storing the character drops the text after it; the field shows that.
  BoundedText<kMacroEntryColumns + 1> shown;
  // The character and its blanks fill the field exactly: at column 5 that is one character and 15
  // blanks, columns 5 to 20.
  shown.Format("%c%*s", ch, kMacroEntryColumns - screens_.selection().EntryColumn(), "");
  s.SetTextPosition(macroCursorRow_, macroCursorColumn_);
  s.OutText(shown.view());
  StoreInLine(terminalLine_, terminalLinePointer_, ch);
  ++terminalLinePointer_;
  screens_.selection().AdvanceEntryColumn(kMacroEntryColumns);
  ++macroCursorColumn_;
  // Writing the blanks left the screen's position at the end of the field, so it is set back to
  // the cell after the new character.
  s.SetTextPosition(macroCursorRow_, macroCursorColumn_);
}

// Makes the working copy the row's definition in memory; the key file changes only through
// SaveKeyMacros. The text ends at its first blank, so "GO NOW" is stored as "GO", and a text that
// begins with a blank is stored empty.
void Terminal::StoreMacroText() {
  const std::size_t blank = terminalLine_.Find(" ");
  if (blank != std::string_view::npos) terminalLine_.Truncate(blank);
  // A text of 20 characters or more is left unstored, with the cursor and the pointer where they
  // were.
  if (terminalLine_.size() >= static_cast<std::size_t>(kMacroEntryColumns)) return;
  const int index = macroCursorRow_ - kFirstMacroRow;
  if (index >= 0 && index < kMacroCount) {
    keyMacro_[index] = terminalLine_;
    // The row shows what was stored: a text cut at a blank loses its tail.
    DrawMacroDefinition(index);
  }
  Screen& s = platform_.screen;
  screens_.selection().ReturnToFirstColumn();
  macroCursorColumn_ = kDefinitionColumn;
  // Wipes the "Changes Saved" that SaveKeyMacros writes at this same place, since the definition
  // just stored is not yet in the file.
  s.SetTextPosition(16, 50);
  s.OutText("             ");
  s.SetTextPosition(macroCursorRow_, macroCursorColumn_);
  terminalLinePointer_ = 0;
}

}  // namespace trv

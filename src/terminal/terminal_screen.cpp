// The terminal-mode screen: the echo window on the left, the baud-rate and
// parity panel on the right, and the marks of the settings in force.
#include <algorithm>
#include <iterator>

#include "link/link.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "terminal/panel_layout.h"
#include "terminal/terminal.h"
#include "terminal/text_at.h"

namespace trv {

namespace {

// Row and column count within whichever text window is set when the text is written, not from the
// screen's corner. ShowTerminalScreen therefore sets the panel window before it writes either
// table.
struct PanelText {
  int row;
  int column;
  const char* text;
};

// The blank between the parentheses must fall on the mark columns of panel_layout.h: the baud
// texts start at 56 with the blank 12 further on, which gives 68, and the parity texts have it 9
// further on, which gives 65. Rows must agree with kBaudRows and kParityRows too, or an X lands
// beside the wrong choice.
constexpr PanelText kChoiceTexts[] = {
    {4, 56, "Baud Rate  ( ) 19200"},
    {5, 56, "           ( ) 9600"},
    {6, 56, "           ( ) 4800"},
    {7, 56, "           ( ) 2400"},
    {8, 56, "           ( ) 1200"},
    {9, 56, "           ( ) 600"},
    {10, 56, "           ( ) 300"},
    {12, 56, "Parity  ( ) Even"},
    {13, 56, "        ( ) Odd"},
    {14, 56, "        ( ) None 8Bit"},
};

constexpr PanelText kHintTexts[] = {
    {16, 53, "<Alt>B - change baud rate"},
    {17, 53, "<Alt>P - change parity"},
    {18, 53, "<Alt>K - Key defs./macros"},
    {20, 53, "Then use Up/Down arrows"},
    {21, 56, "to make selection"},
};

// The outer frame, the panel's frame-coloured border around a cleared area,
// and the two bars under the panel heading and above the key hints.
void TerminalBoxes(int w, int h, BoxLayout out[7]) {
  // Boxes are painted in this order, so the cleared area has to follow the filled frame box it is
  // cut from, and the bars come last. At w = 640 the frame box starts at x = 410 and the cleared
  // area at 418, leaving an 8-pixel border.
  const BoxLayout boxes[7] = {
      {BoxColour::kFrame, false, 0, 17, w - 1, h - 88},
      {BoxColour::kFrame, false, 4, 21, w - 5, h - 92},
      {BoxColour::kFrame, true, 2 * w / 3 - 16, 21, w - 5, h - 92},
      {BoxColour::kErase, false, 2 * w / 3 - 12, 25, w - 9, h - 96},
      {BoxColour::kErase, true, 2 * w / 3 - 8, 29, w - 13, h - 100},
      {BoxColour::kFrame, true, 2 * w / 3 - 11, 69, w - 10, 73},
      {BoxColour::kFrame, true, 2 * w / 3 - 11, 4 * h / 7 - 12, w - 10, 4 * h / 7 - 8},
  };
  std::copy(std::begin(boxes), std::end(boxes), out);
}

void WriteTexts(Screen& s, const PanelText* begin, const PanelText* end) {
  for (const PanelText* t = begin; t != end; ++t) WriteTextAt(s, t->row, t->column, t->text);
}

// Runs draw in the panel window and puts the caller's window and text
// position back, so that redrawing a mark never moves the typing cursor.
template <class Draw>
void InPanelWindow(Screen& s, Terminal& terminal, Draw draw) {
  // Both are read before the window changes. On the way back the window comes first, because the
  // position is relative to it.
  const TextWindow window = s.GetTextWindow();
  const TextPosition pos = s.GetTextPosition();
  terminal.SetPanelWindow();
  draw(s);
  s.SetTextWindow(window.top, window.left, window.bottom, window.right);
  s.SetTextPosition(pos.row, pos.column);
}

}  // namespace

void Terminal::SetEchoWindow() { platform_.screen.SetTextWindow(3, 2, 23, 50); }

// Top left corner is the same as the echo window's, so a row and column name the same cell in
// both; only the right edge differs.
void Terminal::SetPanelWindow() { platform_.screen.SetTextWindow(3, 2, 23, 79); }

// Adds the X for the setting in force, index 6 giving row 4, without removing an X on another row;
// ClearBaudMarks does that.
void Terminal::DrawBaudMark() {
  const panel::BaudChoiceRow* r = panel::BaudRowOfIndex(settings_.BaudIndex());
  if (r == nullptr) return;
  InPanelWindow(platform_.screen, *this, [&](Screen& s) { WriteTextAt(s, r->row, panel::kBaudMarkColumn, "X"); });
}

// Blanks every baud row, since MoveChoiceMark may have left the X on a row that is not the
// setting's.
void Terminal::ClearBaudMarks() {
  InPanelWindow(platform_.screen, *this, [](Screen& s) {
    for (const panel::BaudChoiceRow& r : panel::kBaudRows) WriteTextAt(s, r.row, panel::kBaudMarkColumn, " ");
  });
}

void Terminal::DrawParityMark() {
  const panel::ParityChoiceRow* r = panel::ParityRowOfIndex(settings_.ParityIndex());
  if (r == nullptr) return;
  InPanelWindow(platform_.screen, *this,
                [&](Screen& s) { WriteTextAt(s, r->row, panel::kParityMarkColumn, "X"); });
}

void Terminal::ClearParityMarks() {
  InPanelWindow(platform_.screen, *this, [](Screen& s) {
    for (const panel::ParityChoiceRow& r : panel::kParityRows)
      WriteTextAt(s, r.row, panel::kParityMarkColumn, " ");
  });
}

void Terminal::ShowTerminalScreen(int width, int height) {
  Screen& s = platform_.screen;
  s.SetColour(colours_.FrameColour);
  s.SetTextColour(colours_.TextColour);
  BoxLayout boxes[7];
  TerminalBoxes(width, height, boxes);
  DrawBoxLayouts(s, colours_, boxes);

  s.SetTextWindow(1, 1, 27, 79);
  WriteTerminalModeTitle(s, settings_.Redundant() == 1);
  screens_.DrawKeyLegend(kTerminalScreen);
  WriteTextAt(s, 3, 60, "Communication");
  WriteTextAt(s, 4, 58, "Parameter Control");

  SetPanelWindow();
  WriteTexts(s, std::begin(kChoiceTexts), std::end(kChoiceTexts));
  // The marks follow the choice texts, whose blank parentheses would otherwise wipe them out.
  DrawBaudMark();
  DrawParityMark();
  WriteTexts(s, std::begin(kHintTexts), std::end(kHintTexts));

  SetEchoWindow();
  s.SetTextPosition(1, 4);

  terminalLinePointer_ = 0;
  link_.ClearFrame();
}

// ---- The panel's choices ----

bool Terminal::BeginChoice() {
  if (ChoiceOpen()) return false;
  // Taken while the caller's window is still set; WriteChoiceCommand returns the cursor here.
  const TextPosition pos = platform_.screen.GetTextPosition();
  rememberedRow_ = pos.row;
  rememberedColumn_ = pos.column;
  SetPanelWindow();
  return true;
}

bool Terminal::OpenBaudChoice() {
  if (!BeginChoice()) return false;
  baudChoiceOpen_ = true;
  const panel::BaudChoiceRow* r = panel::BaudRowOfIndex(settings_.BaudIndex());
  // From here on the cursor's row is the selection: no other variable holds it. An index without a
  // row starts at the top one.
  platform_.screen.SetTextPosition(r != nullptr ? r->row : panel::kBaudRows[0].row, panel::kBaudMarkColumn);
  return true;
}

bool Terminal::OpenParityChoice() {
  if (!BeginChoice()) return false;
  parityChoiceOpen_ = true;
  const panel::ParityChoiceRow* r = panel::ParityRowOfIndex(settings_.ParityIndex());
  platform_.screen.SetTextPosition(r != nullptr ? r->row : panel::kParityRows[0].row, panel::kParityMarkColumn);
  return true;
}

void Terminal::MoveChoiceMark(bool up) {
  int first, last, column;
  if (baudChoiceOpen_) {
    // First and last table entries serve as the limits, so the tables must stay sorted with no row
    // skipped, as NextChoiceRow steps by one.
    first = std::begin(panel::kBaudRows)->row;
    last = std::rbegin(panel::kBaudRows)->row;
    column = panel::kBaudMarkColumn;
  } else if (parityChoiceOpen_) {
    first = std::begin(panel::kParityRows)->row;
    last = std::rbegin(panel::kParityRows)->row;
    column = panel::kParityMarkColumn;
  } else {
    return;
  }
  Screen& s = platform_.screen;
  const int row = s.GetTextPosition().row;
  s.SetTextPosition(row, column);
  s.OutText(" ");
  // With the baud choice open, up from row 4 goes to 10; with parity, down from 14 goes to 12.
  const int next = panel::NextChoiceRow(row, first, last, up);
  s.SetTextPosition(next, column);
  s.OutText("X");
  // Writing the X moved the text position on, so it is put back on the mark for the next key.
  s.SetTextPosition(next, column);
}

// Meaningful only while the baud choice is open, as an echo window cursor may also stand on rows 4
// to 10. Read it before WriteChoiceCommand moves the cursor away.
int Terminal::MarkedBaudIndex() const {
  const panel::BaudChoiceRow* r = panel::RowAt(panel::kBaudRows, platform_.screen.GetTextPosition().row);
  return r != nullptr ? r->baudIndex : -1;
}

int Terminal::MarkedParityIndex() const {
  const panel::ParityChoiceRow* r = panel::RowAt(panel::kParityRows, platform_.screen.GetTextPosition().row);
  return r != nullptr ? r->parityIndex : -1;
}

// Leaves the choice flags set; CloseChoice clears them. The address is reduced to one byte, so 300
// goes out as "<44/".
void Terminal::WriteChoiceCommand(int userAddress, std::string_view command) {
  SetEchoWindow();
  platform_.screen.SetTextPosition(rememberedRow_, rememberedColumn_);
  // "<" and the configured address, as a command frame carries it.
  terminalLine_.Format("<%u/", static_cast<unsigned>(static_cast<uint16_t>(userAddress)) % 256u);
  terminalLine_.Append(command);
  // The carriage return goes out with the line; on the screen the line
  // simply ends.
  WriteEchoText(terminalLine_.view());
}

// Clears only the flags; window, cursor and marks stay as they are.
bool Terminal::CloseChoice() {
  const bool open = ChoiceOpen();
  baudChoiceOpen_ = false;
  parityChoiceOpen_ = false;
  return open;
}

}  // namespace trv

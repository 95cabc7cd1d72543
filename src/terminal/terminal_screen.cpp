// The terminal-mode screen: the echo window on the left, the baud-rate and
// parity panel on the right, and the marks of the settings in force.
#include <algorithm>
#include <iterator>

#include "core/console.h"
#include "terminal/panel_layout.h"
#include "terminal/text_at.h"

namespace trv {

namespace {

struct PanelText {
  int row;
  int column;
  const char* text;
};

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
void InPanelWindow(Console& c, Terminal& terminal, Draw draw) {
  Screen& s = c.screen();
  const TextWindow window = s.GetTextWindow();
  const TextPosition pos = s.GetTextPosition();
  terminal.SetPanelWindow();
  draw(s);
  s.SetTextWindow(window.top, window.left, window.bottom, window.right);
  s.SetTextPosition(pos.row, pos.column);
}

}  // namespace

void Terminal::SetEchoWindow() { c_.screen().SetTextWindow(3, 2, 23, 50); }

void Terminal::SetPanelWindow() { c_.screen().SetTextWindow(3, 2, 23, 79); }

void Terminal::DrawBaudMark() {
  const panel::BaudChoiceRow* r = panel::BaudRowOfIndex(c_.settings.BaudIndex);
  if (r == nullptr) return;
  InPanelWindow(c_, *this, [&](Screen& s) { WriteTextAt(s, r->row, panel::kBaudMarkColumn, "X"); });
}

void Terminal::ClearBaudMarks() {
  InPanelWindow(c_, *this, [](Screen& s) {
    for (const panel::BaudChoiceRow& r : panel::kBaudRows) WriteTextAt(s, r.row, panel::kBaudMarkColumn, " ");
  });
}

void Terminal::DrawParityMark() {
  const panel::ParityChoiceRow* r = panel::ParityRowOfIndex(c_.settings.ParityIndex);
  if (r == nullptr) return;
  InPanelWindow(c_, *this, [&](Screen& s) { WriteTextAt(s, r->row, panel::kParityMarkColumn, "X"); });
}

void Terminal::ClearParityMarks() {
  InPanelWindow(c_, *this, [](Screen& s) {
    for (const panel::ParityChoiceRow& r : panel::kParityRows)
      WriteTextAt(s, r.row, panel::kParityMarkColumn, " ");
  });
}

void Terminal::ShowTerminalScreen() {
  Screen& s = c_.screen();
  const ColourRoles& colours = c_.colours;
  s.SetColour(colours.FrameColour);
  s.SetTextColour(colours.TextColour);
  BoxLayout boxes[7];
  TerminalBoxes(c_.core.ScreenWidth(), c_.core.ScreenHeight(), boxes);
  DrawBoxLayouts(s, colours, boxes);

  s.SetTextWindow(1, 1, 27, 79);
  WriteTerminalModeTitle(s, c_.settings.Redundant == 1);
  c_.screens.DrawKeyLegend(kTerminalScreen);
  WriteTextAt(s, 3, 60, "Communication");
  WriteTextAt(s, 4, 58, "Parameter Control");

  SetPanelWindow();
  WriteTexts(s, std::begin(kChoiceTexts), std::end(kChoiceTexts));
  DrawBaudMark();
  DrawParityMark();
  WriteTexts(s, std::begin(kHintTexts), std::end(kHintTexts));

  SetEchoWindow();
  s.SetTextPosition(1, 4);

  c_.input.TerminalLinePointer = 0;
  c_.link.CommandFrame.Clear();
}

}  // namespace trv

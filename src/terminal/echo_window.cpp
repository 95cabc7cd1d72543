// Text in the terminal screen's echo window: typed lines, sent lines and the
// replies all stay inside it and scroll it at the bottom. And the terminal
// line typed there.
#include "platform/platform.h"
#include "terminal/terminal.h"

namespace trv {

namespace {

// Rows beyond this one scroll the window instead of moving down.
constexpr int kLastFreeRow = 20;
constexpr int kLineStartColumn = 4;
// The terminal line keeps room for the carriage return sent after it.
constexpr std::size_t kMaxTypedCharacters = 60;


}  // namespace

void Terminal::StoreInLine(Line& line, std::size_t pos, char ch) {
  while (line.size() < pos && line.size() < line.Limit()) line.Append(' ');
  line.PutAt(pos, ch);
}

void Terminal::EchoNewLine() {
  Screen& s = platform_.screen;
  const TextPosition pos = s.GetTextPosition();
  if (pos.row > kLastFreeRow) {
    s.ScrollTextWindow(1);
    s.SetTextPosition(pos.row, kLineStartColumn);
  } else {
    s.SetTextPosition(pos.row + 1, kLineStartColumn);
  }
}

void Terminal::WriteEchoText(std::string_view text) {
  Screen& s = platform_.screen;
  const TextWindow w = s.GetTextWindow();
  const int width = w.right - w.left + 1;
  const int height = w.bottom - w.top + 1;
  for (char ch : text) {
    const TextPosition before = s.GetTextPosition();
    s.OutText(std::string_view(&ch, 1));
    const TextPosition after = s.GetTextPosition();
    // The character filled the window's last column: move on now rather than
    // at the next character, so the position always names the next cell.
    if (after.row == before.row && after.column == before.column && before.column == width) {
      if (before.row >= height) {
        s.ScrollTextWindow(1);
        s.SetTextPosition(height, 1);
      } else {
        s.SetTextPosition(before.row + 1, 1);
      }
    }
  }
}

void Terminal::TypeIntoLine(char ch) {
  if (terminalLinePointer_ >= kMaxTypedCharacters) return;
  StoreInLine(terminalLine_, terminalLinePointer_, ch);
  ++terminalLinePointer_;
  // While a choice is open the cursor stands on its mark in the panel; the
  // character is kept in the line but not written over the panel.
  if (ChoiceOpen()) return;
  WriteEchoText(std::string_view(&ch, 1));
}

void Terminal::EraseLineCharacter() {
  if (terminalLinePointer_ == 0) return;
  --terminalLinePointer_;
  // What is erased on the screen is not sent either.
  terminalLine_.Truncate(terminalLinePointer_);
  if (ChoiceOpen()) return;
  Screen& s = platform_.screen;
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

const Terminal::Line& Terminal::TakeLineForSending() {
  // A line sent again and again gains a carriage return each time, until the
  // line is full; then it goes out as it is.
  terminalLine_.Append('\r');
  terminalLinePointer_ = 0;
  return terminalLine_;
}

}  // namespace trv

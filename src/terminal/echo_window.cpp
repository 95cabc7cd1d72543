// Text in the terminal screen's echo window: typed lines, sent lines and the
// replies all stay inside it and scroll it at the bottom.
#include "core/console.h"

namespace trv {

namespace {

// Rows beyond this one scroll the window instead of moving down.
constexpr int kLastFreeRow = 20;
constexpr int kLineStartColumn = 4;

}  // namespace

void Terminal::EchoNewLine() {
  Screen& s = c_.screen();
  const TextPosition pos = s.GetTextPosition();
  if (pos.row > kLastFreeRow) {
    s.ScrollTextWindow(1);
    s.SetTextPosition(pos.row, kLineStartColumn);
  } else {
    s.SetTextPosition(pos.row + 1, kLineStartColumn);
  }
}

void Terminal::WriteEchoText(std::string_view text) {
  Screen& s = c_.screen();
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

}  // namespace trv

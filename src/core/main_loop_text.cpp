/*
 * Writes text elsewhere on the screen by saving the cursor position, moving, writing and moving
 * back; the second function first widens the text window to the whole screen, then relies on the
 * first.
 */
#include "core/main_loop_text.h"

#include "platform/screen/screen.h"

namespace trv {

void WriteKeepingPosition(Screen& screen, int row, int column, std::string_view text, int colour,
                          int afterColour) {
  const TextPosition saved = screen.GetTextPosition();
  if (colour >= 0) screen.SetTextColour(colour);
  screen.SetTextPosition(row, column);
  screen.OutText(text);
  // With colour given but afterColour negative, the new colour stays in force.
  if (colour >= 0 && afterColour >= 0) screen.SetTextColour(afterColour);
  screen.SetTextPosition(saved.row, saved.column);
}

void WriteOutsideTextWindow(Screen& screen, int row, int column, std::string_view text, int colour) {
  const TextWindow window = screen.GetTextWindow();
  const TextPosition position = screen.GetTextPosition();
  const int current = screen.GetTextColour();
  screen.SetTextWindow(1, 1, kTextRows, kTextColumns);
  WriteKeepingPosition(screen, row, column, text, colour, current);
  screen.SetTextWindow(window.top, window.left, window.bottom, window.right);
  // Comes last: the position was read under the old window, so that window must be back first.
  screen.SetTextPosition(position.row, position.column);
}

}  // namespace trv

// Writing a short text at a screen place without moving the operator's
// text cursor.
#pragma once

#include <string_view>

namespace trv {

class Screen;

// Saves the text position, writes text at (row, column), restores the
// position. With colour >= 0 the text is written in that colour and the text
// colour is then set to afterColour; with colour < 0 the current colour is
// used and left alone.
void WriteKeepingPosition(Screen& screen, int row, int column, std::string_view text,
                          int colour = -1, int afterColour = -1);

// The same for a place outside the screen's text window (row 30, below
// every screen's keys): the window, the position and the colour are as
// before afterwards.
void WriteOutsideTextWindow(Screen& screen, int row, int column, std::string_view text, int colour);

}  // namespace trv

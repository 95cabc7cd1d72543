// Text at a window position, for the terminal and key-definition screens.
#pragma once

#include <string_view>

#include "platform/screen.h"

namespace trv {

inline void WriteTextAt(Screen& screen, int row, int column, std::string_view text) {
  screen.SetTextPosition(row, column);
  screen.OutText(text);
}

// The colour roles a box of a screen layout is drawn in.
enum class BoxColour { kFrame, kErase };

struct BoxLayout {
  BoxColour colour;
  bool filled;
  int x1, y1, x2, y2;
};

}  // namespace trv

// Text at a window position, for the terminal and key-definition screens.
#pragma once

#include <span>
#include <string_view>

#include "screens/colour_roles.h"

#include "platform/screen/screen.h"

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

// Draws the boxes of a layout in order, each in its colour role.
inline void DrawBoxLayouts(Screen& screen, const ColourRoles& colours, std::span<const BoxLayout> boxes) {
  for (const BoxLayout& b : boxes) {
    screen.SetColour(b.colour == BoxColour::kFrame ? colours.FrameColour : colours.EraseColour);
    screen.Rectangle(b.filled, b.x1, b.y1, b.x2, b.y2);
  }
}

// Row 1 of the terminal-mode and key-definition screens.
inline void WriteTerminalModeTitle(Screen& screen, bool redundant) {
  if (redundant)
    WriteTextAt(screen, 1, 20, "REDUNDANT CONFIGURATION - TERMINAL MODE");
  else
    WriteTextAt(screen, 1, 18, "SINGLE MXU-740 CONFIGURATION - TERMINAL MODE");
}

}  // namespace trv

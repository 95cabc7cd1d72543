// The colours of the screens' roles (text, settable values, faults, ...),
// colour indices chosen once at start by the display type.
#pragma once

namespace trv {

// Colour indices chosen once by DisplayType.
struct ColourRoles {
  int TextColour = 15;
  int EditableColour = 14;
  int FaultColour = 12;
  int InactiveColour = 7;
  int FrameColour = 9;
  int MarkColour = 14;
  int LogoColour = 13;
  int EraseColour = 0;
};

}  // namespace trv

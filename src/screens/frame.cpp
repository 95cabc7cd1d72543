// The frame shared by the status, pre-select and comm/util screens: the
// column boxes, the title, the banner line of device identifications and
// the key legend of the screen shown.
#include "platform/screen/screen.h"
#include "screens/screens.h"

namespace trv {

void Screens::DrawScreenFrame(const char* title, int titleColumn) {
  Screen& s = screen_;
  const int w = facts_.width();
  const int h = facts_.height();
  s.SetColour(colours_.FrameColour);
  s.Rectangle(false, 0, 35, w - 1, h - 88);                 // outer box
  s.Rectangle(false, 4, 39, w / 3 - 2, h - 92);             // switch unit
  s.Rectangle(false, w / 3 + 3, 39, 2 * w / 3 - 5, h - 92); // unit A
  s.Rectangle(false, 2 * w / 3, 39, w - 5, h - 92);         // unit B
  s.SetTextWindow(1, 1, 27, 79);
  WriteAt(1, titleColumn, title ? title : "");
  DrawUnitBanners();
  DrawKeyLegend(ShownScreen());
}

void Screens::DrawUnitBanners() {
  Screen& s = screen_;
  BoundedText<40> banner;
  auto unitBanner = [&](int device) {
    const std::string_view text = facts_.statusText(device);
    banner.Format("UNIT %c: %.*s", device == kUnitA ? 'A' : 'B', static_cast<int>(text.size()), text.data());
  };
  if (Redundant()) {
    WriteAt(2, 7, facts_.statusText(kSwitchUnit));
    unitBanner(kUnitA);
    WriteAt(2, 29, banner.view());
    unitBanner(kUnitB);
    WriteAt(2, 55, banner.view());
  } else {
    s.SetTextColour(colours_.InactiveColour);
    WriteAt(2, 7, "  Not In Use");
    WriteAt(2, 55, "      Not In Use");
    s.SetTextColour(colours_.TextColour);
    unitBanner(kUnitA);
    WriteAt(2, 29, banner.view());
  }
}

void Screens::DrawNotInUseColumns() {
  const int inactive = colours_.InactiveColour;
  WriteAt(11, 8, "  REDUNDANT   ", inactive);
  WriteAt(13, 8, "CONTROLLER NOT", inactive);
  WriteAt(15, 8, "   IN USE  ", inactive);
  WriteAt(12, 59, "MXU-740, UNIT B", inactive);
  WriteAt(14, 59, "  NOT IN USE", inactive);
}

}  // namespace trv

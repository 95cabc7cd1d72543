// The frame shared by the status, pre-select and comm/util screens: the
// column boxes, the title, the banner line of device identifications and
// the key legend of the screen shown.
#include "core/console.h"
#include "screens/screens.h"

namespace trv {

void Screens::DrawScreenFrame(const char* title, int titleColumn) {
  Screen& s = c_.screen();
  const int w = c_.core.ScreenWidth;
  const int h = c_.core.ScreenHeight;
  s.SetColour(c_.colours.FrameColour);
  s.Rectangle(false, 0, 35, w - 1, h - 88);                 // outer box
  s.Rectangle(false, 4, 39, w / 3 - 2, h - 92);             // switch unit
  s.Rectangle(false, w / 3 + 3, 39, 2 * w / 3 - 5, h - 92); // unit A
  s.Rectangle(false, 2 * w / 3, 39, w - 5, h - 92);         // unit B
  s.SetTextWindow(1, 1, 27, 79);
  WriteAt(1, titleColumn, title ? title : "");
  DrawUnitBanners();
  DrawKeyLegend(c_.core.ScreenId);
}

void Screens::DrawUnitBanners() {
  Screen& s = c_.screen();
  const Core& core = c_.core;
  BoundedText<40> banner;
  if (c_.settings.Redundant() == 1) {
    WriteAt(2, 7, core.DeviceStatusText[kSwitchUnit].view());
    banner.Format("UNIT A: %s", core.DeviceStatusText[kUnitA].c_str());
    WriteAt(2, 29, banner.view());
    banner.Format("UNIT B: %s", core.DeviceStatusText[kUnitB].c_str());
    WriteAt(2, 55, banner.view());
  } else {
    s.SetTextColour(c_.colours.InactiveColour);
    WriteAt(2, 7, "  Not In Use");
    WriteAt(2, 55, "      Not In Use");
    s.SetTextColour(c_.colours.TextColour);
    banner.Format("UNIT A: %s", core.DeviceStatusText[kUnitA].c_str());
    WriteAt(2, 29, banner.view());
  }
}

void Screens::DrawNotInUseColumns() {
  const int inactive = c_.colours.InactiveColour;
  WriteAt(11, 8, "  REDUNDANT   ", inactive);
  WriteAt(13, 8, "CONTROLLER NOT", inactive);
  WriteAt(15, 8, "   IN USE  ", inactive);
  WriteAt(12, 59, "MXU-740, UNIT B", inactive);
  WriteAt(14, 59, "  NOT IN USE", inactive);
}

}  // namespace trv

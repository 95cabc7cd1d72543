// The start-up banner: the product's logo, its name and version, a few
// lines about it, and a wait of about 4.5 s that any key cuts short.
#include <cstdio>

#include "console/console.h"
#include "console/line_input.h"
#include "console/startup_end.h"
#include "core/time_base.h"

namespace trv {

namespace {

constexpr int kBannerSteps = 9;  // half seconds
constexpr int kUnattendedBannerSteps = 2;  // after an unanswered first question

struct Point {
  int x;
  int y;
};

// Outlines of the letters T, R and V, each closed back to its first point.
constexpr Point kLetterT[] = {{334, 70}, {378, 70}, {378, 82}, {362, 82},
                              {362, 170}, {350, 170}, {350, 82}, {334, 82}};
constexpr Point kLetterR[] = {{386, 70}, {420, 70}, {426, 76}, {426, 110}, {420, 116}, {410, 116},
                              {426, 170}, {414, 170}, {399, 116}, {398, 116}, {398, 170}, {386, 170}};
constexpr Point kLetterRHole[] = {{398, 82}, {414, 82}, {414, 104}, {398, 104}};
constexpr Point kLetterV[] = {{434, 70}, {446, 70}, {455, 145}, {464, 70},
                              {476, 70}, {461, 170}, {449, 170}};

template <std::size_t N>
void Outline(Screen& s, const Point (&points)[N]) {
  s.MoveTo(points[N - 1].x, points[N - 1].y);
  for (const Point& p : points) s.LineTo(p.x, p.y);
}

}  // namespace

// Drawn inside the box (155, 24)-(484, 253): a planet with its orbit and a
// satellite, beside the letters TRV.
void DrawBannerLogo(Console& c) {
  Screen& s = c.screen();
  const ColourRoles& k = c.colours;

  s.SetColour(k.FrameColour);
  s.Rectangle(false, 155, 24, 484, 253);
  s.Rectangle(false, 159, 28, 480, 249);
  s.SetColour(k.EraseColour);
  s.FloodFill(300, 210, k.FrameColour);  // the inside starts clean

  s.SetColour(k.LogoColour);
  s.Arc(190, 65, 300, 175, 300, 120, 300, 120);  // the planet
  s.FloodFill(245, 120, k.LogoColour);
  Outline(s, kLetterT);
  s.FloodFill(356, 120, k.LogoColour);
  Outline(s, kLetterR);
  Outline(s, kLetterRHole);
  s.FloodFill(392, 140, k.LogoColour);
  Outline(s, kLetterV);
  s.FloodFill(455, 160, k.LogoColour);

  s.SetColour(k.FrameColour);
  s.Arc(165, 100, 325, 140, 325, 120, 325, 120);  // its orbit
  s.Rectangle(true, 320, 115, 330, 125);          // the satellite
  s.MoveTo(325, 104);
  s.LineTo(325, 136);
  s.MoveTo(175, 200);  // a base line under the picture
  s.LineTo(464, 200);
  // Signal waves from the satellite down to the base line.
  s.Arc(285, 150, 365, 230, 365, 190, 285, 190);
  s.Arc(300, 165, 350, 215, 350, 190, 300, 190);
}

void Core::ShowBanner() {
  Screen& s = c_.screen();
  Screens& screens = c_.screens;
  const ColourRoles& k = c_.colours;
  s.ClearScreen();
  DrawBannerLogo(c_);
  s.SetTextWindow(1, 1, 28, 79);
  s.SetTextColour(k.TextColour);
  screens.WriteAt(20, 30, "TRV_LK70  Version 1.0");
  screens.WriteAt(22, 20, "KORVAN satellite RF terminal equipment");
  screens.WriteAt(23, 20, "Monitor and control console for the QBX-316");
  screens.WriteAt(24, 20, "redundancy switch unit and MXU-740 RF terminals:");
  screens.WriteAt(25, 20, "status, pre-selects, communication settings,");
  screens.WriteAt(26, 20, "terminal mode and a log of every fault reported.");
  screens.WriteAt(27, 25, "Strike any key when ready . . . ", k.EditableColour);
  s.SetTextColour(k.TextColour);

  WaitForStartOfSecond();
  RestartTimeBase();
  cursorPhase_ = 0;
  std::fflush(nullptr);
  Keyboard& keyboard = c_.platform.keyboard;
  // After an unanswered first question nobody is there to read it: a
  // station restarting on its own shows it for a moment and goes on to
  // monitor.
  const int steps = startUnattended_ ? kUnattendedBannerSteps : kBannerSteps;
  while (!keyboard.KeyWaiting() && halfSecondTicks_ < steps) {
    EndStartUpIfRequested(c_);
    s.Present();
    c_.platform.WaitUntil(NextHalfSecondCrossingNs(c_.platform.clock));
    StepTimeBase();
  }
  if (keyboard.KeyWaiting()) ReadKeystroke(c_);
}

}  // namespace trv

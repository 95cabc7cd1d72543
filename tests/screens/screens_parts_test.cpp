// Screens built from their parts alone, without a console: what they read
// of the rest of the system comes only through the facts handed in.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen/screen.h"
#include "screens/screens.h"
#include "support/stored_settings.h"

namespace trv {
namespace {

struct Parts {
  Screen screen;
  ColourRoles colours;
  Settings settings;
  int shown = kStatusScreen;
  std::string status[3] = {"316 SW_1.10", "740R SW_1.00", "740 SW_2.10"};
  std::string identification[3] = {"316 SW_1.10", "740R SW_1.00", "740 SW_2.10"};

  ScreensFacts Facts() {
    return {[this] { return shown; }, [] { return 640; }, [] { return 480; },
            [this](int d) { return std::string_view(status[d]); },
            [this](int d) { return std::string_view(identification[d]); }};
  }
};

TEST(ScreensFromParts, BannerAndHpvFollowTheFactsHandedIn) {
  Parts p;
  testing::EditSettings(p.settings, [](StoredSettings& s) { s.redundant = 1; });
  Screens screens(p.screen, p.colours, p.settings, p.Facts());
  screens.ShowStatusScreen();
  EXPECT_EQ(p.screen.TextAt(2, 7, 11), "316 SW_1.10");
  EXPECT_EQ(p.screen.TextAt(2, 29, 20), "UNIT A: 740R SW_1.00");
  EXPECT_EQ(p.screen.TextAt(2, 55, 19), "UNIT B: 740 SW_2.10");
  // Only the unit that reports a 740R shows the HPV reading.
  const ScreenField& hpvA = screens.Status(kUnitA, kUnitHpv);
  const ScreenField& hpvB = screens.Status(kUnitB, kUnitHpv);
  EXPECT_EQ(p.screen.TextAt(hpvA.row, hpvA.column - 6, 6), "HPV = ");
  EXPECT_EQ(p.screen.TextAt(hpvB.row, hpvB.column - 6, 6), "      ");
  // The selection starts on the switch unit's first field of the screen shown.
  EXPECT_EQ(screens.selection().SelectedDevice(), kSwitchUnit);
  EXPECT_EQ(screens.SelectedEntry(), &screens.Status(kSwitchUnit, 0));
  p.shown = kTerminalScreen;
  EXPECT_EQ(screens.SelectedEntry(), nullptr) << "the screen shown is asked each time";
}

}  // namespace
}  // namespace trv

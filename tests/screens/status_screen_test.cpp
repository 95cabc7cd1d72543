/*
 * Paints the status screen on a modelled display and checks its layout, the colours that values
 * take from their text, and the rules for redrawing. Show sets the configuration and paints the
 * whole screen; tests then edit entries in the status table, clear their drawn flags and run the
 * drawing pass of each device. The table, the flags and the device identifications together decide
 * what such a pass paints. Expected positions are in rows and columns for text and in pixels for
 * marks and frames.
 */
#include <gtest/gtest.h>

#include "screens/screen_checks.h"
#include "support/rig.h"
#include "support/stored_settings.h"

namespace trv {
namespace {

using testing::ExpectMark;
using testing::ExpectTexts;
using testing::Role;
using testing::TextAt;

class StatusScreen : public ::testing::Test {
 protected:
  testing::Rig rig;
  Console& c = *rig.console;

  // Edits just the redundant setting, so settings a test made beforehand stay in force. The colour
  // roles are chosen again afterwards, because they depend on the settings. All identifications
  // are set to the same text, which the banner on row 2 then shows.
  void Show(bool redundant) {
    testing::EditSettings(c.settings, [&](StoredSettings& s) { s.redundant = redundant ? 1 : 0; });
    c.core.ChooseColourRoles();
    for (DeviceState& d : c.devices) d.SetIdentification("No Communication");
    c.core.ChangeScreen(kStatusScreen);
    c.screens.InvalidateScreenFields();
    c.screens.ShowStatusScreen();
  }
  // Takes the switch unit as well as units A and B. It returns a reference into the live table, so
  // assigning to value or drawn changes what the next pass sees.
  ScreenField& Unit(int device, int field) { return c.screens.Status(device, field); }
};

TEST_F(StatusScreen, RedundantScreenShowsAllThreeColumns) {
  Show(true);
  static const TextAt kTexts[] = {
      {1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", Role::Text},
      {2, 7, "No Communication", Role::Text},
      {2, 29, "UNIT A: No Communication", Role::Text},
      {2, 55, "UNIT B: No Communication", Role::Text},
      {4, 4, "OPERATING", Role::Inactive},   {5, 6, "STATUS", Role::Inactive},
      {4, 19, "FAULT", Role::Inactive},      {14, 3, "MAINTENANCE", Role::Inactive},
      {4, 30, "OPERATING", Role::Inactive},  {15, 32, "STATUS", Role::Inactive},
      {4, 71, "FAULT", Role::Inactive},      {14, 55, "MAINTENANCE", Role::Inactive},
      // Switch unit: settable labels and values, readings with their unit.
      {7, 4, "ULS = X   ", Role::Editable}, {7, 10, "X", Role::Editable},
      {12, 4, "ASB = XXX", Role::Editable},
      {17, 4, "XVA = ", Role::Text},         {17, 10, "XX.X V", Role::Text},
      {19, 4, " 5V = X.X V", Role::Text},    {16, 17, "DLS = XXX", Role::Text},
      // Units: settable, temperatures, voltages, indicators.
      {7, 29, "UCF = ", Role::Editable},     {7, 35, "XXXX.XXX", Role::Editable},
      {12, 55, "SEL = ", Role::Editable},    {12, 61, "XXXX", Role::Editable},
      {17, 29, "UCT = +XX C", Role::Text},   {22, 55, "TIV = XX.X V", Role::Text},
      {19, 43, "ITM = XXX", Role::Text},     {7, 69, "RST = XXX", Role::Text},
      {26, 1, "<F1> - Status scrn, <F2> - Pre-Selects, <F3> - Comm. scrn, <F4> - Terminal Mode", Role::Text},
      {27, 12, "<F5> - Fault Log, <F6> - Clear faults, <F7> - Exit program", Role::Text},
  };
  ExpectTexts(rig, kTexts, std::size(kTexts));
  const int mark = c.colours.MarkColour;
  // With cells of 8 by 16 pixels, x 24 is column 4 and these heights lie near the bottom of rows 7
  // to 10, under the first letters of the switch unit's settable labels.
  for (int y : {110, 126, 142, 158}) ExpectMark(rig, 24, y, 8, mark);
  ExpectMark(rig, 232, 126, 8, mark);
  ExpectMark(rig, 224, 190, 8, mark);
  // Unit B's marks are unit A's moved 26 columns to the right: 232 + 26 * 8 = 440, and 224 + 208 =
  // 432.
  ExpectMark(rig, 440, 126, 8, mark);
  ExpectMark(rig, 432, 190, 8, mark);
  // The boxes: outer, and the three columns.
  const int frame = c.colours.FrameColour;
  EXPECT_EQ(rig.screen.PixelAt(0, 35), frame);
  EXPECT_EQ(rig.screen.PixelAt(639, 392), frame);
  EXPECT_EQ(rig.screen.PixelAt(211, 388), frame);
  EXPECT_EQ(rig.screen.PixelAt(216, 39), frame);
  EXPECT_EQ(rig.screen.PixelAt(635, 200), frame);
  // First field selected: the switch unit's ULS.
  EXPECT_EQ(rig.screen.CursorScreenRow(), 7);
  // The label "ULS = " takes six characters from column 4, so its value and the cursor are at
  // column 10.
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 10);
  EXPECT_EQ(c.screens.selection().SelectedDevice(), 0);
  EXPECT_EQ(c.screens.selection().SelectedField(), 0);
  EXPECT_EQ(c.core.ScreenId(), kStatusScreen);
  EXPECT_EQ(rig.screen.GetTextColour(), c.colours.TextColour);
}

TEST_F(StatusScreen, SingleScreenShowsOnlyUnitAAndSaysTheOthersAreNotInUse) {
  Show(false);
  static const TextAt kTexts[] = {
      {1, 18, "SINGLE MXU-740 CONFIGURATION - STATUS SCREEN", Role::Text},
      {2, 7, "  Not In Use", Role::Inactive},
      {2, 29, "UNIT A: No Communication", Role::Text},
      {2, 55, "      Not In Use", Role::Inactive},
      {11, 8, "  REDUNDANT   ", Role::Inactive}, {13, 8, "CONTROLLER NOT", Role::Inactive},
      {15, 8, "   IN USE  ", Role::Inactive},    {12, 59, "MXU-740, UNIT B", Role::Inactive},
      {14, 59, "  NOT IN USE", Role::Inactive},
      {4, 30, "OPERATING", Role::Inactive},     {7, 29, "UCF = XXXX.XXX", Role::Editable},
      {8, 43, " UL = XXX", Role::Text},
  };
  ExpectTexts(rig, kTexts, std::size(kTexts));
  // Nothing of the switch unit or unit B: no headings, labels, values.
  EXPECT_TRUE(testing::RowsBlank(rig, 4, 10, 2, 24));
  // Rows 11 to 15 are skipped in this column, and 12 to 14 in unit B's, because the notices
  // checked above stand there.
  EXPECT_TRUE(testing::RowsBlank(rig, 16, 23, 2, 24));
  EXPECT_TRUE(testing::RowsBlank(rig, 3, 11, 54, 26));
  EXPECT_TRUE(testing::RowsBlank(rig, 15, 25, 54, 26));
  const int mark = c.colours.MarkColour;
  // Both points carry a mark in the redundant configuration.
  EXPECT_NE(rig.screen.PixelAt(24, 110), mark);
  EXPECT_NE(rig.screen.PixelAt(440, 126), mark);
  ExpectMark(rig, 232, 126, 8, mark);
  // The outer column boxes are still drawn.
  EXPECT_EQ(rig.screen.PixelAt(4, 39), c.colours.FrameColour);
  EXPECT_EQ(rig.screen.PixelAt(635, 39), c.colours.FrameColour);
  EXPECT_EQ(rig.screen.CursorScreenRow(), 7);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 35);
  EXPECT_EQ(c.screens.selection().SelectedDevice(), 1);
  // A stray call of the other devices' passes draws nothing.
  c.screens.InvalidateScreenFields();
  // The flags were just cleared, so it is the configuration and not an already drawn entry that
  // keeps these passes from painting.
  c.screens.DrawSwitchUnitStatus();
  c.screens.DrawUnitBStatus();
  EXPECT_TRUE(testing::RowsBlank(rig, 7, 10, 4, 10));
  EXPECT_TRUE(testing::RowsBlank(rig, 16, 20, 55, 20));
}

TEST_F(StatusScreen, EmptyStatusTextLeavesUnitLabelAlone) {
  // Sets up by hand instead of through Show, which would give unit A a non-empty identification
  // again.
  testing::EditSettings(c.settings, [](StoredSettings& s) { s.redundant = 1; });
  c.core.ChooseColourRoles();
  c.devices.At(kUnitA).SetIdentification("");
  c.screens.ShowStatusScreen();
  EXPECT_EQ(rig.Text(2, 29, 12), "UNIT A:     ");
}

TEST_F(StatusScreen, TemperatureNotApplicableOverwritesItsUnit) {
  Show(true);
  EXPECT_EQ(rig.Text(18, 35, 5), "+XX C");
  Unit(kUnitA, 7).value = "N/A";
  Unit(kUnitA, 7).drawn = 0;
  c.screens.DrawUnitAStatus();
  // The text is three characters long, so the pass also has to blank the " C" behind it.
  EXPECT_EQ(rig.Text(18, 35, 5), "N/A  ");
  EXPECT_EQ(rig.screen.ColourAt(18, 35), c.colours.InactiveColour);
  Unit(kUnitA, 7).value = "+45";
  Unit(kUnitA, 7).drawn = 0;
  c.screens.DrawUnitAStatus();
  // Going back to a number must bring back both the unit letter and the normal text colour.
  EXPECT_EQ(rig.Text(18, 35, 5), "+45 C");
  EXPECT_EQ(rig.screen.ColourAt(18, 35), c.colours.TextColour);
}

TEST_F(StatusScreen, ValueColoursFollowTheirText) {
  Show(true);
  struct Case {
    int device, field;
    const char* value;
    Role role;
  } const kCases[] = {
      {kUnitA, 13, "FLT", Role::Fault},    {kUnitA, 14, "OK*", Role::Text},
      {kUnitA, 15, "OK ", Role::Text},     {kUnitA, 16, "N/A", Role::Inactive},
      {kUnitB, 25, "FLT", Role::Fault},    {kSwitchUnit, 10, "FLT", Role::Fault},
      {kSwitchUnit, 11, "N/A", Role::Inactive}, {kSwitchUnit, 0, "N/A", Role::Inactive},
      {kSwitchUnit, 1, "AUTO", Role::Editable}, {kUnitB, 0, "6100.000", Role::Editable},
      {kUnitA, 9, "N/A", Role::Inactive},  {kUnitA, 10, "24.1", Role::Text},
  };
  // All values go into the table first, so one run of the three passes paints them together and
  // the second loop only reads the display.
  for (const Case& k : kCases) {
    ScreenField& e = Unit(k.device, k.field);
    e.value = k.value;
    e.drawn = 0;
  }
  c.screens.DrawSwitchUnitStatus();
  c.screens.DrawUnitAStatus();
  c.screens.DrawUnitBStatus();
  for (const Case& k : kCases) {
    const ScreenField& e = Unit(k.device, k.field);
    EXPECT_EQ(rig.Text(e.row, e.column, static_cast<int>(std::string(k.value).size())), k.value);
    EXPECT_EQ(rig.screen.ColourAt(e.row, e.column), testing::ColourOf(c.colours, k.role))
        << k.device << "/" << k.field << " " << k.value;
  }
}

TEST_F(StatusScreen, HpvShownOnlyForA740R) {
  Show(true);
  ScreenField& hpvA = Unit(kUnitA, 12);
  ScreenField& hpvB = Unit(kUnitB, 12);
  // Before any identification nothing stands at row 23 of either unit.
  EXPECT_TRUE(testing::RowsBlank(rig, 23, 23, 29, 50));
  // A reading that is not shown keeps its drawn flag at 0, so a later pass can still paint it once
  // the identification allows it.
  EXPECT_EQ(hpvA.drawn, 0);

  // The two texts differ in the R after 740 and in nothing else, which is what decides whether
  // label, value and unit appear.
  c.devices.At(kUnitA).SetIdentification("MXU-740 V2.10");
  c.devices.At(kUnitB).SetIdentification("MXU-740R V2.10");
  hpvA.value = "12.5";
  hpvB.value = "12.5";
  c.screens.DrawUnitAStatus();
  c.screens.DrawUnitBStatus();
  EXPECT_TRUE(testing::RowsBlank(rig, 23, 23, 29, 14));
  EXPECT_EQ(hpvA.drawn, 0);
  EXPECT_EQ(rig.Text(23, 55, 12), "HPV = 12.5 V");
  EXPECT_EQ(hpvB.drawn, 1);

  hpvB.value = "N/A";
  hpvB.drawn = 0;
  c.screens.DrawUnitBStatus();
  // Six characters follow the label: N/A and three blanks, enough to cover the old "12.5 V".
  EXPECT_EQ(rig.Text(23, 55, 12), "HPV = N/A   ");
  EXPECT_EQ(rig.screen.ColourAt(23, 61), c.colours.InactiveColour);
}

TEST_F(StatusScreen, DrawPassLeavesCursorAndSkipsDrawnEntries) {
  Show(true);
  // The operator stands on unit B's SEL, part way into it.
  rig.screen.SetTextPosition(12, 63);
  // A colour other than the plain text one, so the check below shows that the passes end by
  // setting the text colour, whereas the cursor is put back where it was.
  rig.screen.SetTextColour(c.colours.EditableColour);
  Unit(kUnitA, 0).value = "6100.000";  // overwritten, but still marked drawn
  c.screens.InvalidateScreenFields();
  // Has to come after the invalidation, which would clear it. The table now holds 6100.000 while
  // the display must keep the old template, because a pass skips entries marked as drawn.
  Unit(kUnitA, 0).drawn = 1;
  c.screens.DrawSwitchUnitStatus();
  c.screens.DrawUnitAStatus();
  c.screens.DrawUnitBStatus();
  EXPECT_EQ(rig.screen.CursorScreenRow(), 12);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 63);
  EXPECT_EQ(rig.screen.GetTextColour(), c.colours.TextColour);
  EXPECT_EQ(rig.Text(7, 35, 8), "XXXX.XXX");
}

TEST_F(StatusScreen, ColoursOfTheLcdScheme) {
  // Must come before Show, where the colour roles are chosen from the settings.
  testing::EditSettings(c.settings, [](StoredSettings& s) { s.displayType = 1; });
  Show(true);
  EXPECT_EQ(rig.screen.ColourAt(4, 4), 14);  // headings
  EXPECT_EQ(rig.screen.ColourAt(7, 10), 15); // settable values
  EXPECT_EQ(rig.screen.PixelAt(0, 35), 14);  // frame
  // This is the pixel where the redundant screen's first ULS mark is found under the other scheme.
  EXPECT_EQ(rig.screen.PixelAt(24, 110), 0); // marks stay in the background colour
}

}  // namespace
}  // namespace trv

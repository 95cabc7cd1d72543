/*
 * Draws the pre-select and comm/util screens on a modelled display and checks texts, colours,
 * marks, frame lines and cursor, in both the redundant and the single configuration. Each test
 * runs Prepare first and then the Show call of its screen, which paints the labels and values and
 * places the selection. Two further tests change table entries, clear their drawn flags and run a
 * single drawing pass, to see what it repaints and what it leaves as it was.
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

class DataScreens : public ::testing::Test {
 protected:
  testing::Rig rig;
  // Members are initialised in the order they are declared, so rig has to stay above this
  // reference into it.
  Console& c = *rig.console;

  // Brings the console to a known state without painting anything; the test makes the Show call
  // itself. The colour roles are chosen after the settings are edited, and the screen is changed
  // before the invalidation, because InvalidateScreenFields acts on the entries of the current
  // screen.
  void Prepare(bool redundant, int screenId) {
    testing::EditSettings(c.settings, [&](StoredSettings& s) { s.redundant = redundant ? 1 : 0; });
    c.core.ChooseColourRoles();
    for (DeviceState& d : c.devices) d.SetIdentification("No Communication");
    c.core.ChangeScreen(static_cast<uint8_t>(screenId));
    c.screens.InvalidateScreenFields();
  }
};

TEST_F(DataScreens, RedundantPreselectScreen) {
  Prepare(true, kPreselectScreen);
  c.screens.ShowPreselectScreen();
  static const TextAt kTexts[] = {
      {1, 18, "REDUNDANT CONFIGURATION - PRE-SELECT SCREEN", Role::Text},
      {4, 34, "PRE-SELECT #1", Role::Inactive}, {11, 34, "PRE-SELECT #2", Role::Inactive},
      {18, 60, "PRE-SELECT #3", Role::Inactive},
      {6, 29, "PROG/CLR = NO  ", Role::Editable}, {20, 55, "PROG/CLR = NO  ", Role::Editable},
      {8, 28, "UCF = XXXX.XXX", Role::Text},     {16, 54, "DCF = XXXX.XXX", Role::Text},
      {8, 43, "UCA = XXXX", Role::Text},         {23, 69, "DCA = XXXX", Role::Text},
      {2, 55, "UNIT B: No Communication", Role::Text},
  };
  ExpectTexts(rig, kTexts, std::size(kTexts));
  // The switch unit's column stays empty.
  EXPECT_TRUE(testing::RowsBlank(rig, 3, 25, 2, 24));
  const int mark = c.colours.MarkColour;
  // Character cells are 8 by 16 pixels, so the mark at x 224, y 94 lies under column 29 (28 * 8)
  // of row 6 (5 * 16 + 14), the P of PROG/CLR. The three groups are seven rows apart, hence steps
  // of 112. Unit B's marks start at 431, one pixel left of column 55.
  for (int y : {94, 206, 318}) {
    ExpectMark(rig, 224, y, 8, mark);
    ExpectMark(rig, 431, y, 8, mark);
  }
  const int frame = c.colours.FrameColour;
  // These lines run between the groups, through the middle of rows 10 and 17. They cross both unit
  // columns but not the switch unit's, which x 100 stands for.
  for (int y : {152, 264}) {
    EXPECT_EQ(rig.screen.PixelAt(216, y), frame);
    EXPECT_EQ(rig.screen.PixelAt(421, y), frame);
    EXPECT_EQ(rig.screen.PixelAt(500, y), frame);
    EXPECT_NE(rig.screen.PixelAt(100, y), frame);
  }
  EXPECT_EQ(rig.screen.CursorScreenRow(), 6);
  // The value follows the eleven characters of "PROG/CLR = ", so 29 + 11 = 40.
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 40);
  // The switch unit has no pre-selects, so the selection starts on unit A even in the redundant
  // configuration.
  EXPECT_EQ(c.screens.selection().SelectedDevice(), 1);
  EXPECT_EQ(c.screens.selection().SelectedField(), 0);
}

TEST_F(DataScreens, SinglePreselectScreen) {
  Prepare(false, kPreselectScreen);
  c.screens.ShowPreselectScreen();
  static const TextAt kTexts[] = {
      {1, 16, "SINGLE MXU-740 CONFIGURATION - PRE-SELECT SCREEN", Role::Text},
      {4, 34, "PRE-SELECT #1", Role::Inactive},  {13, 8, "CONTROLLER NOT", Role::Inactive},
      {14, 59, "  NOT IN USE", Role::Inactive}, {13, 29, "PROG/CLR = NO  ", Role::Editable},
  };
  ExpectTexts(rig, kTexts, std::size(kTexts));
  // Rows 12 to 14 are left out of the two ranges because the not-in-use notice stands there.
  EXPECT_TRUE(testing::RowsBlank(rig, 3, 11, 54, 26));
  EXPECT_TRUE(testing::RowsBlank(rig, 15, 25, 54, 26));
  // The same points carry unit B's mark and frame line in the redundant configuration.
  EXPECT_NE(rig.screen.PixelAt(431, 94), c.colours.MarkColour);
  EXPECT_NE(rig.screen.PixelAt(500, 152), c.colours.FrameColour);
  EXPECT_EQ(rig.screen.CursorScreenRow(), 6);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 40);
}

TEST_F(DataScreens, PreselectPassKeepsSelectionAndCursor) {
  Prepare(true, kPreselectScreen);
  c.screens.ShowPreselectScreen();
  // The operator is on unit B's third PROG/CLR.
  c.screens.selection().MoveToField(2, 12);
  rig.screen.SetTextPosition(20, 67);
  // Each pre-select has six fields, so 7 is the second field of the second group. Clearing drawn
  // is what makes the pass repaint an entry.
  ScreenField& freq = c.screens.Preselect(kUnitA, 7);
  freq.value = "N/A     ";
  freq.drawn = 0;
  ScreenField& mark = c.screens.Preselect(kUnitA, 9);
  mark.value = " * ";
  mark.drawn = 0;
  c.screens.DrawUnitAPreselects();
  // The pass writes in unit A's column, yet the operator's place in unit B must survive it, one
  // character into the value at column 66.
  EXPECT_EQ(c.screens.selection().SelectedDevice(), 2);
  EXPECT_EQ(c.screens.selection().SelectedField(), 12);
  EXPECT_EQ(rig.screen.CursorScreenRow(), 20);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 67);
  EXPECT_EQ(rig.Text(15, 34, 8), "N/A     ");
  EXPECT_EQ(rig.screen.ColourAt(15, 34), c.colours.InactiveColour);
  EXPECT_EQ(rig.Text(14, 50, 3), " * ");
  EXPECT_EQ(rig.screen.GetTextColour(), c.colours.TextColour);
}

TEST_F(DataScreens, RedundantCommUtilScreen) {
  Prepare(true, kCommUtilScreen);
  c.screens.ShowCommUtilScreen();
  static const TextAt kTexts[] = {
      {1, 19, "REDUNDANT CONFIGURATION - COMM/UTIL SCREEN", Role::Text},
      {4, 5, "COMMUNICATION SETUP", Role::Inactive}, {13, 6, "UTILITY FUNCTIONS", Role::Inactive},
      {4, 31, "COMMUNICATION SETUP", Role::Inactive}, {13, 58, "UTILITY FUNCTIONS", Role::Inactive},
      {6, 6, "Address   = X  ", Role::Editable},      {10, 4, "Acquire Comm? = NO ", Role::Editable},
      {15, 10, "LOCK = XX", Role::Editable},         {7, 32, "Baud Rate = XXXX ", Role::Editable},
      {21, 36, "CLNA = NO ", Role::Editable},        {23, 63, " XFE = XXX", Role::Editable},
      {6, 59, "Address   = XXX", Role::Editable},
  };
  ExpectTexts(rig, kTexts, std::size(kTexts));
  // The switch unit has no utility switches.
  EXPECT_TRUE(testing::RowsBlank(rig, 17, 23, 2, 24));
  // The marks follow the same cells: x 24, y 158 is column 4 of row 10, the A of "Acquire Comm?".
  // One mark is six pixels long, and ExpectMark also rejects a longer one, since it checks the
  // pixel on either side.
  struct MarkAt { int x, y, length; } const kMarks[] = {
      {40, 110, 8},  {40, 126, 8},  {24, 158, 8},  {72, 238, 8},  {248, 110, 8}, {232, 158, 8},
      {280, 238, 8}, {288, 286, 8}, {280, 334, 8}, {288, 366, 8}, {464, 126, 8}, {448, 158, 6},
      {504, 302, 8}, {504, 318, 8}, {496, 334, 8},
  };
  for (const MarkAt& m : kMarks) ExpectMark(rig, m.x, m.y, m.length, c.colours.MarkColour);
  const int frame = c.colours.FrameColour;
  // Two points in each of the three columns, all on the line that separates the setup part from
  // the utility part.
  for (int x : {5, 210, 217, 420, 427, 634}) EXPECT_EQ(rig.screen.PixelAt(x, 181), frame) << x;
  EXPECT_EQ(rig.screen.CursorScreenRow(), 6);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 18);
  // Unlike the pre-select screen, this one has fields for the switch unit, so the selection starts
  // there.
  EXPECT_EQ(c.screens.selection().SelectedDevice(), 0);
  EXPECT_EQ(c.core.ScreenId(), kCommUtilScreen);
}

TEST_F(DataScreens, SingleCommUtilScreen) {
  Prepare(false, kCommUtilScreen);
  c.screens.ShowCommUtilScreen();
  static const TextAt kTexts[] = {
      {1, 16, "SINGLE MXU-740 CONFIGURATION - COMM/UTIL SCREEN", Role::Text},
      {4, 31, "COMMUNICATION SETUP", Role::Inactive}, {11, 8, "  REDUNDANT   ", Role::Inactive},
      {12, 59, "MXU-740, UNIT B", Role::Inactive},    {6, 32, "Address   = XX ", Role::Editable},
  };
  ExpectTexts(rig, kTexts, std::size(kTexts));
  EXPECT_TRUE(testing::RowsBlank(rig, 3, 10, 2, 24));
  EXPECT_TRUE(testing::RowsBlank(rig, 3, 11, 54, 26));
  EXPECT_NE(rig.screen.PixelAt(40, 110), c.colours.MarkColour);
  EXPECT_NE(rig.screen.PixelAt(100, 181), c.colours.FrameColour);
  EXPECT_EQ(rig.screen.CursorScreenRow(), 6);
  // Unit A's label starts at column 32 and "Address   = " takes twelve characters, so the cursor
  // stands at 44.
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 44);
  EXPECT_EQ(c.screens.selection().SelectedDevice(), 1);
}

TEST_F(DataScreens, CommPassesBlankTheirWidthAndColourByText) {
  Prepare(true, kCommUtilScreen);
  c.screens.ShowCommUtilScreen();
  // Leftovers of a longer text at the switch unit's and unit A's baud rate.
  rig.screen.SetTextPosition(7, 18);
  rig.screen.OutText("#######");
  rig.screen.SetTextPosition(7, 44);
  rig.screen.OutText("#######");
  for (int d : {0, 1}) {
    c.screens.CommUtil(d, 1).value = "N/A";
    c.screens.CommUtil(d, 1).drawn = 0;
  }
  c.screens.CommUtil(kUnitA, 6).value = "N/A";
  c.screens.CommUtil(kUnitA, 6).drawn = 0;
  // OutText moved the cursor, so it is put at a known place that the passes must restore.
  rig.screen.SetTextPosition(10, 20);
  c.screens.DrawCommOfDevice(0);
  c.screens.DrawCommOfDevice(1);
  EXPECT_EQ(rig.Text(7, 18, 7), "N/A  ##");  // five blanks wide
  EXPECT_EQ(rig.Text(7, 44, 7), "N/A   #");  // six blanks wide
  // The same text N/A keeps the editable colour for the switch unit but turns inactive for unit A.
  EXPECT_EQ(rig.screen.ColourAt(7, 18), c.colours.EditableColour);
  EXPECT_EQ(rig.screen.ColourAt(7, 44), c.colours.InactiveColour);
  EXPECT_EQ(rig.screen.ColourAt(18, 43), c.colours.InactiveColour);
  EXPECT_EQ(rig.screen.CursorScreenRow(), 10);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 20);
}

}  // namespace
}  // namespace trv

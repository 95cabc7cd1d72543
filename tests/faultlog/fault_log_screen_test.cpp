/*
 * Drives the fault log screen through the console's fault methods and reads the drawn text and
 * colours back from the rig's screen. Tests that need records add them before ShowScreen, then
 * press keys through Key and compare the selection counters with the rows on the screen. Records
 * are numbered from the oldest, which is 1, so the newest has the highest number and stands on
 * list row 1. Deleting a record renumbers the newer ones, while the fault text keeps the number it
 * was given.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/rig.h"
#include "support/stored_settings.h"

namespace trv {
namespace {

// The list window is screen rows 7 to 21; list row r is screen row 6 + r.
constexpr int kFirstListRow = 7;

class FaultLogScreen : public ::testing::Test {
 protected:
  testing::Rig rig;
  Console& c = *rig.console;

  // The heading checked in the empty log test names the redundant configuration, so this setting
  // has to be in place before a test shows the screen.
  void SetUp() override {
    testing::EditSettings(c.settings, [](StoredSettings& s) { s.redundant = 1; });
    c.core.ChooseColourRoles();
  }
  // Records numbered 1..n, their fault text naming the number.
  void AddRecords(int n) {
    for (int i = 1; i <= n; ++i) {
      FaultRecord r;
      r.date = "03/05/96";
      r.time = "14:07:09";
      r.equipment = "Unit A";
      r.faultText.Format("fault %d", i);
      c.faults.AddRecord(r);
    }
  }
  // The record number shown on list row r, or "" when blank.
  std::string NumberOnRow(int r) {
    // The number is cut at the first space, so "20 " gives "20". A three-digit number has no
    // space, and substr then keeps all three characters.
    std::string t = rig.Text(kFirstListRow - 1 + r, 5, 3);
    return t.substr(0, t.find(' '));
  }
  // Column 44 is where the fault text starts. The selected row is expected in EditableColour there
  // and the other rows in TextColour.
  int ColourOfRow(int r) { return rig.screen.ColourAt(kFirstListRow - 1 + r, 44); }
  // Calls the fault methods directly instead of going through the keyboard and the main loop, so
  // the effect is complete when Key returns. Other scan codes do nothing.
  void Key(int scanCode) {
    switch (scanCode) {
      case scan::Up: c.faults.SelectNewerFault(); break;
      case scan::Down: c.faults.SelectOlderFault(); break;
      case scan::F8: c.faults.ClearSelectedFault(); break;
      case scan::F9: c.faults.ClearAllFaults(); break;
    }
  }
};

TEST_F(FaultLogScreen, EmptyLogShowsNoFaults) {
  ShowScreen(c, kFaultLogScreen);
  EXPECT_EQ(c.core.ScreenId(), kFaultLogScreen);
  EXPECT_EQ(rig.Text(1, 18, 43), "REDUNDANT CONFIGURATION - CURRENT FAULT LOG");
  EXPECT_EQ(rig.Text(3, 22, 33), "Total number of stored faults = 0");
  EXPECT_EQ(rig.screen.ColourAt(3, 22), c.colours.FaultColour);
  EXPECT_EQ(rig.Text(kFirstListRow, 44, 9), "No Faults");
  // With no record to select or delete, these keys must leave both the screen and the list as they
  // are.
  for (int key : {scan::Up, scan::Down, scan::F8}) Key(key);
  EXPECT_EQ(rig.Text(kFirstListRow, 44, 9), "No Faults");
  EXPECT_TRUE(c.faults.FaultLog().empty());
}

TEST_F(FaultLogScreen, ThreeRecordsNewestFirstAndDownStopsAtTheOldest) {
  AddRecords(3);
  ShowScreen(c, kFaultLogScreen);
  EXPECT_EQ(NumberOnRow(1), "3");
  EXPECT_EQ(NumberOnRow(2), "2");
  EXPECT_EQ(NumberOnRow(3), "1");
  EXPECT_EQ(rig.Text(kFirstListRow, 13, 8), "03/05/96");
  EXPECT_EQ(rig.Text(kFirstListRow, 23, 8), "14:07:09");
  EXPECT_EQ(rig.Text(kFirstListRow, 34, 6), "Unit A");
  EXPECT_EQ(rig.Text(kFirstListRow, 44, 7), "fault 3");
  EXPECT_EQ(ColourOfRow(1), c.colours.EditableColour);
  EXPECT_EQ(ColourOfRow(2), c.colours.TextColour);
  Key(scan::Up);  // already the newest
  EXPECT_EQ(c.faults.SelectedFault(), 3);
  // Two presses go from record 3 to record 1, and the third must stay there.
  for (int i = 0; i < 3; ++i) Key(scan::Down);
  EXPECT_EQ(c.faults.SelectedFault(), 1);
  EXPECT_EQ(ColourOfRow(3), c.colours.EditableColour);
  EXPECT_EQ(ColourOfRow(1), c.colours.TextColour);
  // CurrentFault counts from 1 and At from 0, with the oldest record at index 0.
  EXPECT_EQ(c.faults.FaultLog().At(c.faults.CurrentFault() - 1).faultText, "fault 1");
}

TEST_F(FaultLogScreen, TwentyRecordsScrollAtTheLastRow) {
  AddRecords(20);
  ShowScreen(c, kFaultLogScreen);
  EXPECT_EQ(NumberOnRow(1), "20");
  EXPECT_EQ(NumberOnRow(15), "6");
  // Fourteen presses walk from row 1 to row 15, from record 20 to 20 - 14 = 6, without moving the
  // window.
  for (int i = 0; i < 14; ++i) Key(scan::Down);
  EXPECT_EQ(c.faults.SelectedFault(), 6);
  EXPECT_EQ(ColourOfRow(15), c.colours.EditableColour);
  EXPECT_EQ(c.faults.TopFault(), 20);
  // The selection is on the last row, so the window moves instead: the top becomes 19 and row 15
  // shows 19 - 14 = 5.
  Key(scan::Down);
  EXPECT_EQ(c.faults.TopFault(), 19);
  EXPECT_EQ(c.faults.SelectedFault(), 5);
  EXPECT_EQ(NumberOnRow(15), "5");
  EXPECT_EQ(NumberOnRow(14), "6");
  EXPECT_EQ(NumberOnRow(1), "19");
  EXPECT_EQ(ColourOfRow(15), c.colours.EditableColour);
  // The boxes are drawn again after the scroll moved them.
  const int listBoxBottom = 11 * 480 / 16 + 10;
  EXPECT_EQ(rig.screen.PixelAt(4, listBoxBottom), c.colours.FrameColour);
  // Back up to the first row and one more scrolls the other way.
  for (int i = 0; i < 14; ++i) Key(scan::Up);
  // Fourteen steps up from record 5 reach record 19 on row 1, with the top still at 19. Only the
  // next press scrolls.
  EXPECT_EQ(c.faults.SelectedFault(), 19);
  Key(scan::Up);
  EXPECT_EQ(c.faults.TopFault(), 20);
  EXPECT_EQ(NumberOnRow(1), "20");
  EXPECT_EQ(ColourOfRow(1), c.colours.EditableColour);
}

TEST_F(FaultLogScreen, ClearingTheOldestSelectsTheNewOldestOneRowHigher) {
  AddRecords(5);
  ShowScreen(c, kFaultLogScreen);
  for (int i = 0; i < 4; ++i) Key(scan::Down);  // record 1, row 5
  Key(scan::F8);
  EXPECT_EQ(c.faults.FaultLog().size(), 4u);
  // The old record 1 is gone and "fault 2" has become record 1. With four records left, the oldest
  // stands on row 4.
  EXPECT_EQ(c.faults.SelectedFault(), 1);
  EXPECT_EQ(c.faults.FaultLog().At(c.faults.CurrentFault() - 1).faultText, "fault 2");
  EXPECT_EQ(NumberOnRow(4), "1");
  EXPECT_EQ(ColourOfRow(4), c.colours.EditableColour);
  EXPECT_EQ(rig.Text(3, 22, 33), "Total number of stored faults = 4");
}

TEST_F(FaultLogScreen, ClearingRecordFourOfSevenSelectsRecordThreeOnTheSameRow) {
  AddRecords(7);
  ShowScreen(c, kFaultLogScreen);
  for (int i = 0; i < 3; ++i) Key(scan::Down);  // record 4, row 4
  Key(scan::F8);
  // Records 5 to 7 become 4 to 6, so record 3 moves up from row 5 to row 4. The selection passes
  // to the older neighbour and the highlight keeps its row.
  EXPECT_EQ(c.faults.SelectedFault(), 3);
  EXPECT_EQ(c.faults.FaultLog().At(c.faults.CurrentFault() - 1).faultText, "fault 3");
  EXPECT_EQ(NumberOnRow(4), "3");
  EXPECT_EQ(ColourOfRow(4), c.colours.EditableColour);
  EXPECT_EQ(rig.Text(kFirstListRow - 1 + 4, 44, 7), "fault 3");
}

TEST_F(FaultLogScreen, ClearAllEmptiesTheListButNotTheFile) {
  AddRecords(3);
  // Saved before the clearing, so that the file has contents whose survival can be checked.
  c.faults.SaveFaultLog();
  ShowScreen(c, kFaultLogScreen);
  Key(scan::F9);
  EXPECT_TRUE(c.faults.FaultLog().empty());
  EXPECT_EQ(rig.Text(3, 22, 33), "Total number of stored faults = 0");
  EXPECT_EQ(rig.Text(kFirstListRow, 44, 9), "No Faults");
  EXPECT_GT(std::filesystem::file_size(rig.dir.path() / "trv_lk.flt"), 0u);
  // The next recorded fault rewrites the file from the emptied log.
  c.faults.AddFaultRecord(DeviceAt(1), 13);
  EXPECT_EQ(c.faults.FaultLog().size(), 1u);
}

}  // namespace
}  // namespace trv

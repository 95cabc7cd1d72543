/*
 * Exercises the helpers that carry a value between the field tables, the edit buffers and the
 * display. The screen shown together with the selected device and field decides which table entry
 * a helper works on, so tests set these before calling one. LoadSelection copies the entry into
 * the buffers, StoreEditedValue writes the edit text back, and the cursor, blanking and
 * invalidation helpers act on the same choice. The last test drives a bare Selection with no
 * console.
 */
#include <gtest/gtest.h>

#include "support/rig.h"
#include "support/stored_settings.h"

namespace trv {
namespace {

class SelectionHelpers : public ::testing::Test {
 protected:
  testing::Rig rig;
  Console& c = *rig.console;
  Screens& s = c.screens;

  // Changes the screen and the selection without a Show call, so a test sees just what the helper
  // under test puts on the display.
  void Select(int screenId, int device, int field) {
    c.core.ChangeScreen(static_cast<uint8_t>(screenId));
    s.selection().MoveToField(device, field);
  }
};

TEST_F(SelectionHelpers, LoadCopiesTheSelectedValueEverywhere) {
  Select(kStatusScreen, kUnitB, 3);
  s.Status(kUnitB, 3).value = "6123.456";
  // Moves the edit pointer off the start, so that the zero expected below proves that loading
  // rewinds it.
  for (int i = 0; i < 5; ++i) s.selection().StepEntryRight(8);
  s.LoadSelection();
  EXPECT_EQ(s.selection().MergeBuffer(), "6123.456");
  EXPECT_EQ(s.selection().EditBuffer(), "6123.456");
  EXPECT_EQ(s.selection().ValueBeforeEdit(), "6123.456");
  EXPECT_EQ(s.selection().EditPointer(), 0u);
  // Off the data screens the merge copy is handed on without a table.
  c.core.ChangeScreen(kTerminalScreen);
  s.selection().TakeSelectedValue("19200");
  s.LoadSelection();
  EXPECT_EQ(s.selection().EditBuffer(), "19200");
  EXPECT_EQ(s.selection().ValueBeforeEdit(), "19200");
}

TEST_F(SelectionHelpers, EmptyCommEntriesAreNeverCopiedOrDrawn) {
  testing::EditSettings(c.settings, [](StoredSettings& s) { s.redundant = 1; });
  c.core.ChooseColourRoles();
  // This comm/util entry is empty for the switch unit. Loading it must replace the stale text with
  // an empty one, and placing the cursor, storing and drawing must all pass it by.
  Select(kCommUtilScreen, kSwitchUnit, 7);
  s.selection().TakeSelectedValue("stale");
  s.LoadSelection();
  EXPECT_EQ(s.selection().MergeBuffer(), "");
  EXPECT_EQ(s.selection().EditBuffer(), "");
  rig.screen.SetTextPosition(3, 3);
  s.PlaceCursorOnSelectedField();
  EXPECT_EQ(rig.screen.CursorScreenRow(), 3);
  s.selection().ReplaceEditText("ON");
  s.StoreEditedValue();
  EXPECT_EQ(s.CommUtil(kSwitchUnit, 7).value, "");
  // Clears the drawn flags, so that row 19 does not stay blank merely because the entry counts as
  // already drawn.
  s.InvalidateScreenFields();
  s.DrawSwitchUnitComm();
  EXPECT_EQ(rig.screen.RowText(19), std::string(80, ' '));
}

TEST_F(SelectionHelpers, StoreCutsAtTheFirstBlankAndKeepsTheFieldsCapacity) {
  Select(kStatusScreen, kUnitA, 1);
  s.selection().ReplaceEditText("ON x");
  for (int i = 0; i < 3; ++i) s.selection().StepEntryRight(4);
  s.StoreEditedValue();
  EXPECT_EQ(s.Status(kUnitA, 1).value, "ON");
  EXPECT_EQ(s.selection().EditPointer(), 0u);
  s.selection().ReplaceEditText("123456789012");  // longer than the field's template
  s.StoreEditedValue();
  // The limit comes from the field and not from its present value: the stored "ON" has two
  // characters, yet three of the new text fit.
  EXPECT_EQ(s.Status(kUnitA, 1).value, "123");
}

TEST_F(SelectionHelpers, CursorPlacementAndBlanking) {
  Select(kPreselectScreen, kUnitB, 13);
  // Runs the entry column to its limit, so that the 1 expected below shows that placing the cursor
  // resets it.
  while (s.selection().AdvanceEntryColumn(4)) {
  }
  s.PlaceCursorOnSelectedField();
  EXPECT_EQ(rig.screen.CursorScreenRow(), 22);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 60);
  EXPECT_EQ(s.selection().EntryColumn(), 1);

  // Pre-select field numbers go up by six per group and rows by seven: unit B's field 13 is 12 +
  // 1, the second field of the third group, on row 8 + 14 = 22.
  struct Case { int screenId, device, field, row, column, blanks; } const kCases[] = {
      {kPreselectScreen, kUnitB, 13, 22, 60, 8}, {kPreselectScreen, kUnitA, 2, 9, 34, 8},
      {kPreselectScreen, kUnitA, 15, 21, 50, 3}, {kPreselectScreen, kUnitA, 6, 13, 40, 4},
      {kPreselectScreen, kUnitA, 17, 23, 49, 4}, {kStatusScreen, kUnitA, 0, 7, 35, 4},
      {kCommUtilScreen, kUnitB, 6, 18, 70, 4},
  };
  for (const Case& k : kCases) {
    rig.screen.SetTextPosition(k.row, k.column);
    rig.screen.OutText("##########");
    Select(k.screenId, k.device, k.field);
    s.BlankSelectedFieldByWidth();
    // Of the ten characters written, the blanked ones turn to spaces and the rest must survive: a
    // width of 3 leaves three spaces and seven #.
    const std::string expected = std::string(static_cast<std::size_t>(k.blanks), ' ') +
                                 std::string(static_cast<std::size_t>(10 - k.blanks), '#');
    EXPECT_EQ(rig.Text(k.row, k.column, 10), expected) << k.screenId << "/" << k.device << "/" << k.field;
    EXPECT_EQ(rig.screen.CursorScreenRow(), k.row);
    EXPECT_EQ(rig.screen.CursorScreenColumn(), k.column);
  }
  rig.screen.SetTextPosition(7, 35);
  rig.screen.OutText("######");
  Select(kStatusScreen, kUnitA, 0);
  s.BlankSelectedField();
  EXPECT_EQ(rig.Text(7, 35, 6), "    ##");
}

TEST_F(SelectionHelpers, InvalidateTouchesOnlyTheCurrentScreensEntries) {
  for (int d = 0; d < 3; ++d) {
    for (int f = 0; f < kPreselectFieldsPerDevice; ++f) s.Preselect(d, f).drawn = 1;
    for (int f = 0; f < kStatusFieldsPerDevice; ++f) s.Status(d, f).drawn = 1;
  }
  // Status entries were marked drawn as well and must stay so, as must the switch unit's
  // pre-select entries, which this screen does not show.
  c.core.ChangeScreen(kPreselectScreen);
  s.InvalidateScreenFields();
  for (int f = 0; f < kPreselectFieldsPerDevice; ++f) {
    EXPECT_EQ(s.Preselect(kSwitchUnit, f).drawn, 1);
    EXPECT_EQ(s.Preselect(kUnitA, f).drawn, 0);
    EXPECT_EQ(s.Preselect(kUnitB, f).drawn, 0);
  }
  EXPECT_EQ(s.Status(kUnitA, 0).drawn, 1);
}

TEST_F(SelectionHelpers, ClearFaultLatchesClearsIndicatorsAndRedrawsAll) {
  for (int d = 0; d < 3; ++d) {
    for (int f = 0; f < kStatusFieldsPerDevice; ++f) {
      s.Status(d, f).faultLatched = 1;
      s.Status(d, f).drawn = 1;
    }
  }
  c.core.ChangeScreen(kStatusScreen);
  s.ClearFaultLatches();
  for (int d = 0; d < 3; ++d) {
    for (int f = 0; f < kStatusFieldsPerDevice; ++f) {
      // Latches are cleared for fields 10 to 19 of the switch unit and from 9 upwards for the
      // units, which takes in their voltage readings too. The drawn flag is cleared for all
      // fields, whether or not their latch was.
      const bool indicator = d == kSwitchUnit ? (f >= 10 && f <= 19) : f >= 9;
      EXPECT_EQ(s.Status(d, f).faultLatched, indicator ? 0 : 1) << d << "/" << f;
      EXPECT_EQ(s.Status(d, f).drawn, 0);
    }
  }
}

// The edit pointer and the entry column move together, but the pointer can
// be rewound alone (a confirmed or cancelled entry); a Backspace after that
// must not wrap the pointer to the far end, where the next key would fill
// the edit text with blanks instead of typing its character.
TEST(Selection, ThePointerNeverStepsBeforeTheStart) {
  Selection s;
  s.TypeAtPointer('1');
  s.TypeAtPointer('2');
  s.RewindEditPointer();
  s.BackOverTyped();
  // The pointer was already at 0 and holds there, while the column still steps back from 3 to 2.
  EXPECT_EQ(s.EditPointer(), 0u);
  EXPECT_EQ(s.EntryColumn(), 2);
  s.TypeAtPointer('A');
  EXPECT_EQ(s.EditBuffer().view(), "A");
  s.RewindEditPointer();
  s.StepEntryLeft(5);
  s.StepEntryLeft(5);
  EXPECT_EQ(s.EditPointer(), 0u);
  // With the pointer at 0 there is no character before it to replace, so the text stays as it was.
  s.RetypeBeforePointer('B');
  EXPECT_EQ(s.EditBuffer().view(), "A");
}

}  // namespace
}  // namespace trv

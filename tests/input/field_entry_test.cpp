// Field selection and entry on the status, pre-select and comm/util screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/entry_rig.h"
#include "support/files.h"

namespace trv::testing {
namespace {

// ---- The space bar through every choice table -------------------------

struct StepCase {
  const char* name;
  int screenId;
  int device;
  int field;
  // Stored in the field and drawn before the first press. A value outside the choices, such as "X
  // ", shows where stepping begins from an unknown text.
  const char* start;
  std::vector<std::string> steps;  // EditBuffer after each press
};

// Texts carry their padding blanks because the edit buffer is compared exactly: "MAN " is as wide
// as "AUTO". Most unknown starts step to the first choice, as "XXX" gives "ON ", but an unknown
// baud rate or parity stays as it is. The baud row runs through all seven speeds and wraps from
// 19200 to 300.
const StepCase kStepCases[] = {
    {"UplinkSwitch", 1, 0, 0, "A  ", {"B", "A", "B"}},
    {"DownlinkSwitch", 1, 0, 2, "X  ", {"A", "B"}},
    {"UplinkMode", 1, 0, 1, "AUTO", {"MAN ", "AUTO"}},
    {"DownlinkMode", 1, 0, 3, "XXXX", {"AUTO", "MAN "}},
    {"UnitARf", 1, 1, 1, "ON ", {"OFF", "WRM", "ON "}},
    {"UnitBRfFromTemplate", 1, 2, 1, "XXX", {"ON ", "OFF"}},
    {"ProgramAction", 2, 2, 6, "NO  ", {"PROG", "CLR ", "NO  "}},
    {"BaudRateClimbs", 3, 0, 1, "300  ",
     {"600  ", "1200 ", "2400 ", "4800 ", "9600 ", "19200", "300  "}},
    {"BaudRateUnknownStays", 3, 1, 1, "XXXX ", {"XXXX "}},
    {"Parity", 3, 2, 2, "EV", {"OD", "NO", "EV"}},
    {"ParityUnknownStays", 3, 0, 2, "XX", {"XX"}},
    {"AcquireComm", 3, 0, 3, "NO ", {"YES", "NO "}},
    {"LockMode", 3, 1, 4, "LK", {"EN", "LK"}},
    {"SwitchDependence", 3, 2, 6, "INDEP", {"DEP  ", "INDEP"}},
    {"FrontEnd", 3, 1, 7, "ON ", {"OFF", "ON "}},
    {"PowerEnable", 3, 2, 8, "XXX", {"ON ", "OFF"}},
    {"Calibrate", 3, 1, 9, "NO ", {"CAL", "NO "}},
    {"ExternalFrontEnd", 3, 2, 10, "OFF", {"ON ", "OFF"}},
};

// googletest finds this by argument-dependent lookup and prints the case name in failures; without
// it the struct would be dumped as raw bytes.
void PrintTo(const StepCase& k, std::ostream* os) { *os << k.name; }

class ChoiceStepTest : public ::testing::TestWithParam<StepCase> {};

// Each press is checked in the edit buffer, on the screen and in the entry column, so a step that
// changes the buffer without redrawing the field fails too.
TEST_P(ChoiceStepTest, SpaceStepsThroughTheChoices) {
  const StepCase& k = GetParam();
  EntryRig rig;
  rig.Start(true);
  rig.Show(k.screenId);
  rig.Select(k.device, k.field, k.start);
  const ScreenField& f = *rig.console->screens.EntryOf(k.screenId, k.device, k.field);
  for (const std::string& expected : k.steps) {
    rig.Keys(" ");
    EXPECT_EQ(rig.console->screens.selection().EditBuffer().view(), expected);
    EXPECT_EQ(rig.Text(f.row, f.column, static_cast<int>(expected.size())), expected);
    // The column has to stay at 1 for the next space to step again; once a character has been
    // typed, a space is entered as a blank.
    EXPECT_EQ(rig.console->screens.selection().EntryColumn(), 1);
  }
  // This holds for the rows whose value stays the same as well: a space on an unknown baud rate
  // still opens an entry.
  EXPECT_TRUE(rig.console->core.EditActive());
  EXPECT_TRUE(rig.console->devices.At(k.device).EditHold());
  EXPECT_TRUE(rig.serial.sent.empty()) << "stepping sends nothing";
}

// The generator puts the case name into the test name, so each name must be unique and made of
// letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Tables, ChoiceStepTest, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A Parity step of the port the PC talks to sets the program's parity at
// once; an entry given up (Esc, or two minutes without a key) puts it back,
// so that the next change of the PC's line (a new speed, here) neither sets
// nor stores a parity nobody sent.
TEST(ChoiceStep, ParityStepIsPutBackWhenTheEntryIsGivenUp) {
  for (const bool idle : {false, true}) {
    SCOPED_TRACE(idle ? "left for two minutes" : "Esc");
    EntryRig rig;
    rig.Start(true, 1, 0, 0);
    rig.Show(kCommUtilScreen);
    rig.Select(0, 2, "EV");
    // Indices after each press, starting from 0 for EV: OD is 1, NO is 2, then EV is 0 again. The
    // fourth press leaves the setting at 1, so that putting it back to 0 can be seen; stopping
    // after three would prove nothing.
    const uint8_t expected[] = {1, 2, 0, 1};
    for (uint8_t parity : expected) {
      rig.Keys(" ");
      EXPECT_EQ(rig.console->settings.ParityIndex(), parity);
    }
    // The limit of 130 seconds leaves ten beyond the two minutes after which an untouched entry is
    // given up.
    if (idle)
      ASSERT_TRUE(rig.RunUntil([&] { return !rig.console->core.EditActive(); }, 130.0));
    else
      rig.Keys("\x1b");
    EXPECT_FALSE(rig.console->core.EditActive());
    EXPECT_EQ(rig.console->settings.ParityIndex(), 0);
    EXPECT_EQ(rig.console->screens.CommUtil(0, 2).value.view(), "EV");

    // Selecting with a value stores 9600 and redraws the screen, so the single space that follows
    // steps to 19200 and Enter confirms it.
    rig.Select(0, 1, "9600");
    rig.Keys(" \r");
    // The acknowledgement is handed over directly, from address 1, the switch unit's address given
    // to Start. The checks below look at the line and the stored settings after it.
    rig.Acknowledge(">1/BR_19200\r\n]");
    EXPECT_EQ(rig.serial.line.parityCode, kParityEven);
    const std::string stored = ReadFile(rig.dir.path() / "trv_lk.ini");
    // Counting from 300 as 0, 19200 is index 6. Had the abandoned parity step survived, user_ps
    // would be stored as 1 here.
    EXPECT_NE(stored.find("user_br = 6\r\nuser_ps = 0\r\n"), std::string::npos) << stored;
  }
}

// Both spaces are typed as characters: the column goes from 1 to 3 and the buffer holds two blanks
// in place of "12".
TEST(ChoiceStep, FieldWithoutChoicesTakesTheBlankAsTyped) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kStatusScreen);
  rig.Select(0, 4, "12");  // ASA
  rig.Keys("  ");
  EXPECT_EQ(rig.console->screens.selection().EditBuffer().view(), "  ");
  EXPECT_EQ(rig.console->screens.selection().EntryColumn(), 3);
}

TEST(ChoiceStep, SpaceAfterATypedCharacterIsABlank) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kCommUtilScreen);
  rig.Select(1, 4, "LK");
  // At the first column a space would step this field from LK to EN. After the typed E it is an
  // ordinary blank, so the buffer reads "E " and not a choice.
  rig.Keys("E ");
  EXPECT_EQ(rig.console->screens.selection().EditBuffer().view(), "E ");
}

TEST(ChoiceStep, NotApplicableFieldIgnoresSpaceAndTyping) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kCommUtilScreen);
  // The same field steps between ON and OFF when it holds one of those values; the text N/A is
  // what closes it to keys, and no entry is opened.
  rig.Select(2, 7, "N/A");
  rig.Keys(" X");
  EXPECT_EQ(rig.console->screens.selection().EditBuffer().view(), "N/A");
  EXPECT_FALSE(rig.console->core.EditActive());
}

// ---- The SEL rule ---------------------------------------------------------

struct SelCase {
  int unit;  // 1 or 2
  const char* current;
  // Element p tells whether pre-select p + 1 is programmed, so {true, false, true} means #1 and
  // #3.
  bool programmed[3];
  const char* expected;
};

// The search starts after the current number, wraps from 3 to 1 and skips what is not programmed.
// From "1   " with #1 and #3 programmed, #2 is passed over and "3   " results; from "2   " with
// only #1, it passes #3 and wraps to "1   ". NONE begins at #1, and an unknown text stays.
const SelCase kSelCases[] = {
    {1, "NONE", {false, true, true}, "2   "},
    {2, "NONE", {true, false, false}, "1   "},
    {1, "1   ", {true, false, false}, "1   "},  // only #1: stays
    {1, "1   ", {true, false, true}, "3   "},
    {2, "2   ", {true, false, false}, "1   "},
    {2, "2   ", {false, false, true}, "3   "},
    {2, "2   ", {true, false, true}, "3   "},
    {1, "1   ", {false, true, true}, "2   "},
    {1, "3   ", {false, true, false}, "2   "},
    {1, "3   ", {true, true, false}, "1   "},
    {2, "NONE", {false, false, false}, "NONE"},
    {1, "XXXX", {true, true, true}, "XXXX"},
};

void PrintTo(const SelCase& k, std::ostream* os) { *os << k.current; }

class SelRuleTest : public ::testing::TestWithParam<SelCase> {};

TEST_P(SelRuleTest, NextProgrammedPreselect) {
  const SelCase& k = GetParam();
  EntryRig rig;
  rig.Start(true);
  Screens& s = rig.console->screens;
  // The other unit's flags are the opposite, so that reading the wrong
  // unit's flags shows.
  for (int p = 0; p < 3; ++p) {
    // Units are 1 and 2 here but the flags are indexed from 0: unit - 1 is the tested unit and 2 -
    // unit the other one, so unit 2 gives indices 1 and 0.
    s.RecordPreselectProgrammed(k.unit - 1, p, k.programmed[p]);
    s.RecordPreselectProgrammed(2 - k.unit, p, !k.programmed[p]);
  }
  rig.Show(kStatusScreen);
  rig.Select(k.unit, 5, k.current);
  rig.Keys(" ");
  EXPECT_EQ(s.selection().EditBuffer().view(), k.expected);
  EXPECT_TRUE(rig.console->core.EditActive()) << "the field counts as edited even when unchanged";
}

// Cases keep googletest's numbered names, since the current values repeat and contain blanks and
// could not serve as test names.
INSTANTIATE_TEST_SUITE_P(Cases, SelRuleTest, ::testing::ValuesIn(kSelCases));

// ---- Typing ---------------------------------------------------------------

TEST(Typing, FullFieldReplacesTheLastCharacter) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kStatusScreen);
  rig.Select(1, 1, "OFF");  // RF, width 3
  const ScreenField& f = rig.console->screens.Status(1, 1);
  // A, B and C fill the three columns; D then replaces C, and E replaces D, leaving "ABE".
  rig.Keys("ABCDE");
  EXPECT_EQ(rig.console->screens.selection().EditBuffer().view(), "ABE");
  EXPECT_EQ(rig.Text(f.row, f.column, 3), "ABE");
  // One past the width of 3: the entry column rests behind the last character when the field is
  // full.
  EXPECT_EQ(rig.console->screens.selection().EntryColumn(), 4);
}

TEST(Typing, BackspaceBlanksTheColumnAndTheNextKeyTypesOverIt) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kStatusScreen);
  rig.Select(1, 0, "6123.456");
  const ScreenField& f = rig.console->screens.Status(1, 0);
  rig.Keys("71\b");
  // Column 2 is blanked while column 3 still shows the 2 of the old 6123.456, as nothing is
  // shifted left.
  EXPECT_EQ(rig.Text(f.row, f.column, 3), "7 2");
  EXPECT_EQ(rig.screen.CursorScreenColumn(), f.column + 1);
  rig.Keys("8\r");
  // The typed 7 and 8 take the first two columns and the rest, 23.456, comes from the value before
  // the edit. Address 2 is unit A, one above the switch unit's address.
  EXPECT_EQ(rig.LastSent(), "<2/UCF_7823.456\r");
}

TEST(Typing, BackspaceAtTheFirstColumnDoesNothing) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kStatusScreen);
  rig.Select(1, 0, "6123.456");
  rig.Keys("\b");
  EXPECT_EQ(rig.console->screens.selection().EntryColumn(), 1);
  // A backspace with nothing to erase must not open an entry, or the field keys would be refused
  // afterwards.
  EXPECT_FALSE(rig.console->core.EditActive());
}

TEST(Typing, CursorKeysWrapWithinTheField) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kCommUtilScreen);
  rig.Select(1, 1, "9600 ");  // width 5
  const ScreenField& f = rig.console->screens.CommUtil(1, 1);
  Screens& s = rig.console->screens;
  // Five presses in a field of width 5 go from column 1 to 6, the position just behind the last
  // character; only the sixth wraps to the start.
  for (int i = 0; i < 5; ++i) rig.Press(scan::Right);
  EXPECT_EQ(s.selection().EntryColumn(), 6);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), f.column + 5);
  rig.Press(scan::Right);
  EXPECT_EQ(s.selection().EntryColumn(), 1);
  // The edit pointer counts from 0 and the entry column from 1, so they stay one apart.
  EXPECT_EQ(s.selection().EditPointer(), 0u);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), f.column);
  // Going left from column 1 lands on the last character, column 5, and not on position 6, which
  // moving right does reach.
  rig.Press(scan::Left);
  EXPECT_EQ(s.selection().EntryColumn(), 5);
  EXPECT_EQ(s.selection().EditPointer(), 4u);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), f.column + 4);
}

TEST(Typing, CharacterTypedPastTheTextEndsTheValueWithBlanksBetween) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kCommUtilScreen);
  rig.Select(1, 5, "5");  // RFJ, width 3
  rig.Press(scan::Left);  // to the last column, past the one-character text
  rig.Keys("7");
  // The 7 goes into column 3 and the stored "5" ends at column 1, so column 2 has to be filled
  // with a blank to keep the 7 in its place.
  EXPECT_EQ(rig.console->screens.selection().EditBuffer().view(), "5 7");
}

// ---- Moving the selection -------------------------------------------------

struct MoveCase {
  const char* name;
  // When false, device 1 is the only one selectable, so moves past either end come back to it.
  bool redundant;
  int screenId;
  int fromDevice, fromField;
  int key;
  int toDevice, toField;
};

constexpr int kTabKey = -9;  // Tab is an ordinary key; marks the Tab rows

// The rows cover the edges of each screen: status fields run from 0 to 5 on every device;
// pre-select moves go by six, 0 to 6 and 12 to the other unit, and never reach device 0; on the
// comm screen the switch unit ends at field 4 and the units at field 10.
const MoveCase kMoveCases[] = {
    {"StatusDownFromSwitchEnd", true, 1, 0, 5, scan::Down, 1, 0},
    {"StatusUpFromSwitchStart", true, 1, 0, 0, scan::Up, 2, 5},
    {"StatusUpFromUnitAStart", true, 1, 1, 0, scan::Up, 0, 5},
    {"StatusDownFromUnitBEnd", true, 1, 2, 5, scan::Down, 0, 0},
    {"StatusSingleWraps", false, 1, 1, 5, scan::Down, 1, 0},
    {"PreselectDownAddsSix", true, 2, 1, 0, scan::Down, 1, 6},
    {"PreselectDownToOtherUnit", true, 2, 1, 12, scan::Down, 2, 0},
    {"PreselectUpToOtherUnit", true, 2, 1, 0, scan::Up, 2, 12},
    {"PreselectSingleUpWraps", false, 2, 1, 0, scan::Up, 1, 12},
    {"CommDownFromSwitchLock", true, 3, 0, 4, scan::Down, 1, 0},
    {"CommDownFromUnitAEnd", true, 3, 1, 10, scan::Down, 2, 0},
    {"CommDownFromUnitBEnd", true, 3, 2, 10, scan::Down, 0, 0},
    {"CommUpFromSwitchStart", true, 3, 0, 0, scan::Up, 2, 10},
    {"CommUpFromUnitAStart", true, 3, 1, 0, scan::Up, 0, 4},
    {"CommSingleUpWraps", false, 3, 1, 0, scan::Up, 1, 10},
    {"TabStatusFromUnitB", true, 1, 2, 3, kTabKey, 0, 0},
    {"TabPreselectFromUnitB", true, 2, 2, 6, kTabKey, 1, 0},
    {"TabSingleStays", false, 3, 1, 7, kTabKey, 1, 0},
    {"HomeComm", true, 3, 2, 9, scan::Home, 0, 0},
    {"HomePreselect", true, 2, 2, 12, scan::Home, 1, 0},
    {"HomeSingle", false, 1, 1, 4, scan::Home, 1, 0},
};

void PrintTo(const MoveCase& k, std::ostream* os) { *os << k.name; }

class SelectionMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(SelectionMoveTest, MovesToTheNextSelectableField) {
  const MoveCase& k = GetParam();
  EntryRig rig;
  rig.Start(k.redundant);
  rig.Show(k.screenId);
  rig.Select(k.fromDevice, k.fromField);
  // Moves the entry column away from 1 until it can go no further, so that the check for column 1
  // below shows that changing fields resets it.
  while (rig.console->screens.selection().AdvanceEntryColumn(3)) {
  }
  if (k.key == kTabKey)
    rig.Keys("\t");
  else
    rig.Press(k.key);
  Screens& s = rig.console->screens;
  EXPECT_EQ(s.selection().SelectedDevice(), k.toDevice);
  EXPECT_EQ(s.selection().SelectedField(), k.toField);
  EXPECT_EQ(s.selection().EntryColumn(), 1);
  const ScreenField& f = *s.EntryOf(k.screenId, k.toDevice, k.toField);
  EXPECT_EQ(rig.screen.CursorScreenRow(), f.row);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), f.column);
  EXPECT_EQ(s.selection().ValueBeforeEdit().view(), f.value.view()) << "the new field's copies are loaded";
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionMoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionMove, FieldKeysDoNotLeaveAnOpenEntry) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kStatusScreen);
  rig.Select(1, 2, "12  ");
  // One typed character is enough to open the entry; the three keys after it would each move the
  // selection otherwise.
  rig.Keys("3");
  rig.Press(scan::Down);
  rig.Press(scan::Home);
  rig.Keys("\t");
  EXPECT_EQ(rig.console->screens.selection().SelectedDevice(), 1);
  EXPECT_EQ(rig.console->screens.selection().SelectedField(), 2);
  EXPECT_EQ(rig.console->screens.selection().EditBuffer().view(), "3") << "a refused Tab is not typed either";
}

// ---- Confirm and cancel ---------------------------------------------------

TEST(Confirm, EnterWithNothingChangedFlashesErrAndSendsNothing) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kStatusScreen);
  rig.Select(1, 0, "6123.456");
  const ScreenField& f = rig.console->screens.Status(1, 0);
  // The flash is over by the time Keys returns, so the watcher must be in place before Enter is
  // pressed; it samples the field whenever the console blocks.
  auto* seen = rig.WatchWhileBlocked(f.row, f.column, 8);
  const std::size_t sentBefore = rig.serial.sent.size();
  const int64_t before = rig.clock.MonotonicNs();

  rig.Keys("\r");

  const int64_t waited = rig.clock.MonotonicNs() - before;
  // The pause is measured on the rig's clock, and the bounds allow a tick or two above 26.
  EXPECT_GE(waited, TicksToNs(26));
  EXPECT_LE(waited, TicksToNs(28));
  ASSERT_FALSE(seen->empty());
  // ERR is padded to the field's eight columns, so no digit of the old value shows behind it.
  EXPECT_EQ(seen->front(), "ERR     ");
  EXPECT_EQ(rig.Text(f.row, f.column, 8), "6123.456");
  EXPECT_EQ(rig.screen.ColourAt(f.row, f.column), rig.console->colours.EditableColour);
  EXPECT_EQ(rig.serial.sent.size(), sentBefore);
  EXPECT_FALSE(rig.console->core.EditActive());
}

TEST(Confirm, EscRestoresTheStoredValueAndEnterAfterItSendsNothing) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kStatusScreen);
  rig.Select(2, 0, "6123.456");
  const ScreenField& f = rig.console->screens.Status(2, 0);
  rig.Keys("99");
  rig.Keys("\x1b");
  EXPECT_FALSE(rig.console->core.EditActive());
  // Cancelling has to release the device's hold as well as close the entry, since both are set
  // while a field is edited.
  EXPECT_FALSE(rig.console->devices.At(2).EditHold());
  EXPECT_EQ(rig.Text(f.row, f.column, 8), "6123.456");
  // Typing works on the edit buffer and the screen; the stored value is what Esc draws again.
  EXPECT_EQ(f.value.view(), "6123.456");
  const std::size_t sentBefore = rig.serial.sent.size();
  // With the entry cancelled, Enter finds nothing changed, so the discarded 99 must neither be
  // sent nor reappear.
  rig.Keys("\r");
  EXPECT_EQ(rig.serial.sent.size(), sentBefore);
  EXPECT_EQ(rig.Text(f.row, f.column, 8), "6123.456");
}

}  // namespace
}  // namespace trv::testing

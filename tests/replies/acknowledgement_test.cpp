// The reply to a command from an edited field: the accepted value and its
// side effects, or the refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/entry_rig.h"
#include "support/files.h"

namespace trv::testing {
namespace {

// Edits (device, field) of the screen to the keys given and sends it.
void EditAndSend(EntryRig& rig, int screenId, int device, int field, const char* value, const char* keys) {
  // The edit has to be still open after the sending key, because the reply given to Acknowledge
  // next is taken as its answer. The value is what the field holds before the edit. Digits in the
  // keys are typed in, a blank steps a choice field on, and \r sends.
  rig.Show(screenId);
  rig.Select(device, field, value);
  rig.Keys(keys);
  ASSERT_TRUE(rig.console->core.EditActive());
}

TEST(Acknowledgement, NewUnitFrequencyShowsAndSwitchesRfOff) {
  EntryRig rig;
  rig.Start(true);
  EditAndSend(rig, kStatusScreen, 1, 0, "XXXX.XXX", "6123.456\r");
  Screens& s = rig.console->screens;
  // RF is set to on first, so that the OFF found below shows the effect of the reply and not a
  // start value.
  s.Status(1, 1).value = "ON ";

  // Devices count from 0 and their addresses here from 1, so device 1 answers with ">2/".
  rig.Acknowledge(">2/UCF_6123.456\r\n]");

  const ScreenField& ucf = s.Status(1, 0);
  const ScreenField& rf = s.Status(1, 1);
  EXPECT_EQ(ucf.value.view(), "6123.456");
  EXPECT_EQ(rig.Text(ucf.row, ucf.column, 8), "6123.456");
  EXPECT_EQ(rf.value.view(), "OFF");
  EXPECT_EQ(rig.Text(rf.row, rf.column, 3), "OFF");
  EXPECT_EQ(rig.screen.ColourAt(rf.row, rf.column), rig.console->colours.EditableColour);
  EXPECT_EQ(s.selection().ValueBeforeEdit().view(), "6123.456") << "the selection copies follow";
  // Unit B is not touched.
  EXPECT_EQ(s.Status(2, 1).value.view(), "XXX");
}

TEST(Acknowledgement, OverLongValueIsRefusedWithTheDevicesLockWord) {
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "not locked");
    EntryRig rig;
    rig.Start(true);
    rig.console->devices.At(0).TakeLockMode(locked);
    // Three digits fit the field, but the reply below brings back four (3456), and it is the
    // length of the reply that causes the refusal.
    EditAndSend(rig, kStatusScreen, 0, 4, "12", "345\r");  // ASA, width 3
    Screens& s = rig.console->screens;
    const ScreenField& f = s.Status(0, 4);
    // The watch has to be set before the reply: the word stands on the screen only while
    // Acknowledge blocks, and the old value is back when it returns. Four cells are read, one more
    // than the field is wide, because LOCK takes four.
    auto* seen = rig.WatchWhileBlocked(f.row, f.column, 4);
    const int64_t before = rig.clock.MonotonicNs();

    rig.Acknowledge(">1/ASA_3456\r\n]");

    // The rig's clock moves on while the word is held on the screen, so the difference is the
    // length of that pause: at least 26 ticks, with two more allowed.
    const int64_t waited = rig.clock.MonotonicNs() - before;
    EXPECT_GE(waited, TicksToNs(26));
    EXPECT_LE(waited, TicksToNs(28));
    ASSERT_FALSE(seen->empty());
    EXPECT_EQ(seen->front(), locked ? "LOCK" : "ERR ");
    EXPECT_EQ(f.value.view(), "12");
    EXPECT_EQ(rig.Text(f.row, f.column, 3), "12 ");
    EXPECT_EQ(s.CommUtil(1, 0).value.view(), "2") << "a refused ASA copies nothing";
    EXPECT_EQ(rig.console->link.ReplyTimer, 0);
  }
}

TEST(Acknowledgement, LockModeDecidesTheWordOfLaterRefusals) {
  const struct {
    const char* mode;
    const char* word;
  } kModes[] = {{"LK", "LOCK"}, {"EN", "ERR "}};
  for (const auto& m : kModes) {
    SCOPED_TRACE(m.mode);
    EntryRig rig;
    rig.Start(true);
    EditAndSend(rig, kCommUtilScreen, 2, 4, "XX", " \r");
    rig.Acknowledge(std::string(">3/LM_") + m.mode + "\r\n]");
    // Acknowledge leaves the edit for the test to close; this has to happen before the second edit
    // of the same rig begins.
    rig.console->core.EndFieldEdit();
    // Only LK begins with L, so this expects the lock for LK and its absence for EN. The line
    // after it checks that the mode stays with the device that answered.
    EXPECT_EQ(rig.console->devices.At(2).Locked(), m.mode[0] == 'L');
    EXPECT_FALSE(rig.console->devices.At(1).Locked());

    EditAndSend(rig, kCommUtilScreen, 2, 7, "ON ", " \r");  // LFE, width 3
    const ScreenField& f = rig.console->screens.CommUtil(2, 7);
    auto* seen = rig.WatchWhileBlocked(f.row, f.column, 4);
    // OFFF has four characters for a field of three, which forces a refusal. The word shown then
    // reveals which mode the first acknowledgement left behind.
    rig.Acknowledge(">3/LFE_OFFF\r\n]");
    ASSERT_FALSE(seen->empty());
    EXPECT_EQ(seen->front(), m.word);
    EXPECT_EQ(f.value.view(), "ON");
  }
}

TEST(Acknowledgement, AnswerLongerThanTheEditCopyIsCutAndRefused) {
  EntryRig rig;
  rig.Start(true);
  EditAndSend(rig, kStatusScreen, 1, 0, "1000.000", "2\r");
  // 150 digits are far beyond the 36 characters the edit copy may hold. The cut text is still too
  // long for the frequency field, so the reply must end as a refusal with 1000.000 back in place.
  rig.Acknowledge(">2/UCF_" + std::string(150, '9') + "\r\n]");
  EXPECT_EQ(rig.console->screens.Status(1, 0).value.view(), "1000.000");
  EXPECT_LE(rig.console->screens.selection().EditBuffer().size(), 36u);
}

// One acknowledged baud rate and what must follow from it. With a switch unit the PC talks to
// device 0, without one to device 1; retunes is true just for that device. The index is the one
// the settings hold afterwards, so it stays 0, for 9600, where the port is left alone.
struct BaudCase {
  const char* name;
  bool redundant;
  int device;
  const char* start;  // one space step before the rate acknowledged
  const char* rate;
  bool retunes;
  int baudIndex;
};

// SwitchUnit9600 ends at the speed and index it started with, so only the stored file tells it
// from a case that leaves the port alone. SwitchUnit300 starts at 19200 because the choice wraps
// round from the last rate to the first.
const BaudCase kBaudCases[] = {
    {"SwitchUnit19200", true, 0, "9600 ", "19200", true, 6},
    {"SwitchUnit9600", true, 0, "4800 ", "9600", true, 0},
    {"SwitchUnit600", true, 0, "300  ", "600", true, 4},
    {"SwitchUnit300", true, 0, "19200", "300", true, 5},
    {"UnitAKeepsThePort", true, 1, "9600 ", "19200", false, 0},
    {"UnitBKeepsThePort", true, 2, "1200 ", "2400", false, 0},
    {"SingleTerminal", false, 1, "2400 ", "4800", true, 1},
};

// GoogleTest finds this function by the type of its argument and prints the case name in messages
// instead of the raw bytes of the struct.
void PrintTo(const BaudCase& k, std::ostream* os) { *os << k.name; }

class BaudAcknowledgementTest : public ::testing::TestWithParam<BaudCase> {};

TEST_P(BaudAcknowledgementTest, OnlyThePortThePcTalksToFollows) {
  const BaudCase& k = GetParam();
  EntryRig rig;
  rig.Start(k.redundant, 1, 0, 0);
  EditAndSend(rig, kCommUtilScreen, k.device, 1, k.start, " \r");
  // The address is read from the device's own column, so the reply carries the right one with and
  // without a switch unit.
  const std::string address = rig.console->screens.CommUtil(k.device, 0).value.str();

  rig.Acknowledge(">" + address + "/BR_" + k.rate + "\r\n]");

  const Settings& set = rig.console->settings;
  EXPECT_EQ(rig.console->screens.CommUtil(k.device, 1).value.view(), k.rate);
  if (k.retunes) {
    EXPECT_EQ(rig.serial.line.speed, static_cast<uint32_t>(std::stoul(k.rate)));
    EXPECT_EQ(set.BaudText().view(), k.rate);
  } else {
    EXPECT_EQ(rig.serial.line.speed, 9600u);
    EXPECT_EQ(set.BaudText().view(), "9600");
  }
  EXPECT_EQ(set.BaudIndex(), k.baudIndex);
  // The stored settings follow the PC's line, and only it.
  const std::filesystem::path ini = rig.dir.path() / "trv_lk.ini";
  // The file holds the index and not the rate: 19200 on the switch unit must appear as "user_br =
  // 6". Without a retune no file may exist at all, which also shows that starting the rig writes
  // none.
  if (k.retunes) {
    const std::string stored = testing::ReadFile(ini);
    EXPECT_NE(stored.find("user_br = " + std::to_string(k.baudIndex) + "\r\n"), std::string::npos)
        << stored;
  } else {
    EXPECT_FALSE(std::filesystem::exists(ini));
  }
}

// GoogleTest allows only letters, digits and underscores in these names and needs each to be
// unique, which is why the case names are written without blanks.
INSTANTIATE_TEST_SUITE_P(Cases, BaudAcknowledgementTest, ::testing::ValuesIn(kBaudCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Acknowledgement, ParityOfTheSingleTerminalRetunesThePort) {
  EntryRig rig;
  rig.Start(false, 3, 0, 0);
  EditAndSend(rig, kCommUtilScreen, 1, 2, "EV", " \r");
  rig.Acknowledge(">3/PS_OD\r\n]");
  EXPECT_EQ(rig.serial.line.parityCode, kParityOdd);
  // Odd parity goes with 7 data bits; the speed must come through the change of parity untouched.
  EXPECT_EQ(rig.serial.line.dataBits, 7);
  EXPECT_EQ(rig.serial.line.stopBits, 2);
  EXPECT_EQ(rig.serial.line.speed, 9600u);
  EXPECT_EQ(rig.console->settings.ParityIndex(), 1);
  EXPECT_EQ(rig.console->screens.CommUtil(1, 2).value.view(), "OD");
}

TEST(Acknowledgement, ParityOfAUnitBehindTheSwitchLeavesThePort) {
  EntryRig rig;
  rig.Start(true, 1, 0, 0);
  EditAndSend(rig, kCommUtilScreen, 1, 2, "OD", " \r");
  rig.Acknowledge(">2/PS_NO\r\n]");
  // Had the port followed unit A, NO would have removed the parity and given 8 data bits.
  EXPECT_EQ(rig.serial.line.parityCode, kParityEven);
  EXPECT_EQ(rig.serial.line.dataBits, 7);
}

TEST(Acknowledgement, PreselectFieldRestsAndTheUnitIsPolledNext) {
  EntryRig rig;
  rig.Start(true);
  EditAndSend(rig, kPreselectScreen, 2, 6, "NO  ", " \r");
  Poll& poll = rig.console->poll;
  poll.SetSlotStart();
  // The time base is put at 3, well away from unit B's slot, so that the 16 expected below proves
  // a jump. Units before B are marked as done, which leaves B as the next to be polled.
  rig.console->core.MoveTimeBaseTo(3);

  rig.Acknowledge(">3/PGM_2\r\n]");

  const ScreenField& f = rig.console->screens.Preselect(2, 6);
  // Neither the blank typed nor the 2 in the reply stays in the field: it returns to the text it
  // had before the edit.
  EXPECT_EQ(f.value.view(), "NO  ");
  EXPECT_EQ(rig.Text(f.row, f.column, 4), "NO  ");
  EXPECT_EQ(rig.console->core.HalfSecondTicks(), 16) << "unit B's slot start";
  EXPECT_TRUE(rig.console->devices.At(0).TurnDone());
  EXPECT_TRUE(rig.console->devices.At(1).TurnDone());
  EXPECT_FALSE(rig.console->devices.At(2).TurnDone());
}

TEST(Acknowledgement, SideEffectsOnOtherFields) {
  EntryRig rig;
  rig.Start(true);
  Screens& s = rig.console->screens;

  EditAndSend(rig, kStatusScreen, 0, 5, "3", "7\r");  // ASB
  rig.Acknowledge(">1/ASB_7\r\n]");
  rig.console->core.EndFieldEdit();
  // The switch unit's ASB is unit B's address, so it is copied to B's column; unit A's address
  // must keep its 2.
  EXPECT_EQ(s.CommUtil(2, 0).value.view(), "7");
  EXPECT_EQ(s.CommUtil(1, 0).value.view(), "2");

  EditAndSend(rig, kStatusScreen, 2, 5, "1   ", "2\r");  // SEL of unit B
  rig.Acknowledge(">3/SEL_2\r\n]");
  rig.console->core.EndFieldEdit();
  EXPECT_EQ(rig.console->poll.StatusRefreshPending(), 2);

  EditAndSend(rig, kCommUtilScreen, 1, 9, "NO ", " \r");  // CLNA
  rig.Acknowledge(">2/CLNA_CAL\r\n]");
  rig.console->core.EndFieldEdit();
  // The reply is accepted, yet CAL is not kept as the value: the field goes back to NO.
  EXPECT_EQ(s.CommUtil(1, 9).value.view(), "NO ");

  EditAndSend(rig, kCommUtilScreen, 0, 0, "1", "9\r");  // switch unit's address
  rig.Acknowledge(">1/ASR_9\r\n]");
  EXPECT_EQ(s.CommUtil(0, 0).value.view(), "9");
  EXPECT_EQ(rig.console->settings.UserAddress(), 9);
}

// The same field number is another field on the switch unit's column than
// on a unit's: each acknowledgement does what its own field's does.
TEST(Acknowledgement, SameFieldNumberOnTheOtherColumnKeepsToItsOwnEffect) {
  EntryRig rig;
  rig.Start(true);
  Screens& s = rig.console->screens;
  // Both fields get values that the wrong effect would change: a unit's UCF reply would turn AUTO
  // into OFF, and a missing ASB copy would leave the 3.
  s.Status(0, 1).value = "AUTO";
  s.CommUtil(2, 0).value = "3";

  EditAndSend(rig, kStatusScreen, 0, 0, "A", " \r");  // ULS: field 0, a unit's UCF
  rig.Acknowledge(">1/ULS_B\r\n]");
  rig.console->core.EndFieldEdit();
  EXPECT_EQ(s.Status(0, 0).value.view(), "B");
  EXPECT_EQ(s.Status(0, 1).value.view(), "AUTO") << "no RF to switch off on the switch unit";

  EditAndSend(rig, kStatusScreen, 0, 5, "3", "7\r");  // ASB: field 5, a unit's SEL
  rig.Acknowledge(">1/ASB_7\r\n]");
  rig.console->core.EndFieldEdit();
  EXPECT_EQ(rig.console->poll.StatusRefreshPending(), 0);
  EXPECT_EQ(s.CommUtil(2, 0).value.view(), "7");

  // Back to 3, so that a SEL reply wrongly treated as ASB would show up as a 2 here.
  s.CommUtil(2, 0).value = "3";
  EditAndSend(rig, kStatusScreen, 2, 5, "1   ", "2\r");  // unit B's SEL: field 5, the switch unit's ASB
  rig.Acknowledge(">3/SEL_2\r\n]");
  rig.console->core.EndFieldEdit();
  EXPECT_EQ(s.CommUtil(2, 0).value.view(), "3") << "SEL is no address";
}

// trv_lk.ini keeps the address of the device the PC talks to, whichever
// device's address was acknowledged last; terminal mode goes on addressing
// the last one acknowledged.
TEST(Acknowledgement, StoredAddressIsThatOfTheDeviceThePcTalksTo) {
  struct Step { int device; const char* from; const char* to; const char* ack; };
  const struct {
    const char* name;
    bool redundant;
    std::vector<Step> steps;
    int userAddress;
    const char* stored;
  } cases[] = {
      {"unit B's address, then the switch unit's speed", true,
       {{2, "3", "9", ">3/AS_9\r\n]"}, {0, "9600", "19200", ">1/BR_19200\r\n]"}}, 9, "user_addr = 1\r\n"},
      {"the switch unit's address", true, {{0, "1", "5", ">1/ASR_5\r\n]"}}, 5, "user_addr = 5\r\n"},
      {"the switch unit's, then unit A's address, then parity", true,
       {{0, "1", "5", ">1/ASR_5\r\n]"}, {1, "2", "12", ">2/AS_12\r\n]"}, {0, "EV", "OD", ">5/PS_OD\r\n]"}},
       12, "user_addr = 5\r\n"},
      {"the single terminal's address", false, {{1, "1", "7", ">1/AS_7\r\n]"}}, 7, "user_addr = 7\r\n"},
  };
  for (const auto& k : cases) {
    EntryRig rig;
    rig.Start(k.redundant, 1, 0, 0);
    for (const Step& step : k.steps) {
      // The mnemonic in the reply picks the field to edit: BR_ is field 1, PS_ is field 2, and
      // both address forms, AS_ and ASR_, fall through to field 0.
      const int field = std::string(step.ack).find("BR_") != std::string::npos   ? 1
                        : std::string(step.ack).find("PS_") != std::string::npos ? 2
                                                                                  : 0;
      // An address is typed digit by digit, while speed and parity are stepped with a blank. The
      // temporary string behind c_str() lives until the end of this statement, so the pointer is
      // valid throughout the call.
      EditAndSend(rig, kCommUtilScreen, step.device, field, step.from, field == 0 ? (std::string(step.to) + "\r").c_str() : " \r");
      rig.Acknowledge(step.ack);
      rig.console->core.EndFieldEdit();
    }
    EXPECT_EQ(rig.console->settings.UserAddress(), k.userAddress) << k.name;
    const std::string stored = testing::ReadFile(rig.dir.path() / "trv_lk.ini");
    // The expected text includes the line end, so "user_addr = 1" cannot match a stored 12 or 19.
    EXPECT_NE(stored.find(k.stored), std::string::npos) << k.name << "\n" << stored;
  }
}

TEST(Acknowledgement, ReplyWithoutUnderscoreEmptiesTheField) {
  EntryRig rig;
  rig.Start(true);
  EditAndSend(rig, kCommUtilScreen, 1, 5, "5", "12\r");
  // The value starts after the underscore. With none in the reply the accepted value is empty, and
  // both the old 5 and the typed 12 are gone.
  rig.Acknowledge(">2/?\r\n]");
  EXPECT_EQ(rig.console->screens.CommUtil(1, 5).value.view(), "");
}

}  // namespace
}  // namespace trv::testing

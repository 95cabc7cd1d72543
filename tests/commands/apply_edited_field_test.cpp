// The command frame that a confirmed field sends, by screen, configuration,
// device and field.
#include <gtest/gtest.h>

#include "input/entry_rig.h"

namespace trv::testing {
namespace {

// Confirms one edited field per table row and compares the single frame that goes out, the timeout
// flag and the text left in the field. A row sets up the configuration, screen, field and old
// value; its keys then run through the entry code to the serial port, where the rig records what
// was sent. No reply arrives, so the edit is still open when the checks run. A separate test ends
// the edit by hand to follow two preselect commands in a row.
struct FrameCase {
  const char* name;
  bool redundant;
  // Redundant rows have the switch unit at this address and units A and B at the next two, so 1
  // gives 1, 2 and 3; a single unit has the address itself.
  int userAddress;
  int screenId;
  int device;
  int field;
  const char* value;  // the field's text before the edit
  const char* keys;   // typed, Enter included
  const char* frame;  // the line sent
  // Expected value of the link's flag: 1 in the rows that send SEL, PGM or CPGM and in the
  // preselect row left at NO, otherwise 0.
  int longTimeout;
  const char* valueAfter;  // the field's text once the command is out
};

// Typed characters replace the old text from the left and keep the rest: 71 over 6123.456 gives
// 7123.456. A typed blank cuts the text there, so "1 " leaves 1. In a field of fixed choices a
// blank steps to the next one instead. A refused address or a choice of NO still sends a frame,
// with nothing after the slash.
const FrameCase kFrameCases[] = {
    {"UnitFrequency", true, 1, 1, 1, 0, "XXXX.XXX", "6123.456\r", "<2/UCF_6123.456\r", 0, "6123.456"},
    {"TwoCharactersOverEight", true, 1, 1, 1, 0, "6123.456", "71\r", "<2/UCF_7123.456\r", 0, "7123.456"},
    {"TypedTextEndingAtBlank", true, 1, 1, 1, 0, "6123.456", "1 \r", "<2/UCF_1\r", 0, "1"},
    {"OneCharacterOverFour", true, 1, 1, 2, 2, "12.5", "3\r", "<3/UCA_32.5\r", 0, "32.5"},
    {"UnitBPreselectNumber", true, 1, 1, 2, 5, "1   ", "3\r", "<3/SEL_3\r", 1, "3"},
    {"SwitchUnitSixthField", true, 1, 1, 0, 5, "5", "7\r", "<1/ASB_7\r", 0, "7"},
    {"UnitAddressViaSwitchUnit", true, 1, 3, 1, 0, "2", "12\r", "<1/ASA_12\r", 0, "12"},
    {"UnitBAddressViaSwitchUnit", true, 4, 3, 2, 0, "6", "9\r", "<4/ASB_9\r", 0, "9"},
    {"SwitchUnitAddressToOldAddress", true, 1, 3, 0, 0, "1", "5\r", "<1/ASR_5\r", 0, "5"},
    {"SingleAddressToOldAddress", false, 3, 3, 1, 0, "3", "7\r", "<3/AS_7\r", 0, "7"},
    {"NonDigitAddressRefused", true, 1, 3, 0, 0, "1", "1A\r", "<1/\r", 0, "1"},
    {"EmptyAddress", true, 1, 3, 1, 0, "2", " \r", "<1/ASA_\r", 0, ""},
    {"LowerCaseLockMode", false, 3, 3, 1, 4, "EN", "lk\r", "<3/LM_LK\r", 0, "LK"},
    {"SteppedBaudRate", true, 1, 3, 0, 1, "9600 ", " \r", "<1/BR_19200\r", 0, "19200"},
    {"SteppedParity", true, 1, 3, 2, 2, "NO", " \r", "<3/PS_EV\r", 0, "EV"},
    {"TypedJammerValue", true, 1, 3, 1, 5, "5", "12\r", "<2/RFJ_12\r", 0, "12"},
    {"CalibrateLna", true, 1, 3, 2, 9, "NO ", " \r", "<3/CLNA_\r", 0, "CAL"},
    {"AcquireStepsBackToNo", true, 1, 3, 1, 3, "NO ", "  \r", "<2/\r", 0, "NO "},
    {"ProgramStored", true, 1, 2, 1, 6, "NO  ", " \r", "<2/PGM_2\r", 1, "PROG"},
    {"ProgramCleared", true, 1, 2, 2, 12, "PROG", " \r", "<3/CPGM_3\r", 1, "CLR"},
    {"ProgramActionNo", false, 5, 2, 1, 0, "CLR ", " \r", "<5/\r", 1, "NO"},
};

void PrintTo(const FrameCase& k, std::ostream* os) { *os << k.name; }

class CommandFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(CommandFrameTest, ConfirmedFieldSendsItsCommand) {
  const FrameCase& k = GetParam();
  EntryRig rig;
  rig.Start(k.redundant, k.userAddress);
  rig.Show(k.screenId);
  rig.Select(k.device, k.field, k.value);
  // Counted after the setup, so frames sent by starting or by showing the screen do not matter.
  const std::size_t sentBefore = rig.serial.sent.size();

  rig.Keys(k.keys);

  ASSERT_EQ(rig.serial.sent.size(), sentBefore + 1);
  EXPECT_EQ(rig.LastSent(), k.frame);
  EXPECT_EQ(rig.console->link.LongTimeoutFlag(), k.longTimeout);
  EXPECT_EQ(rig.console->screens.EntryOf(k.screenId, k.device, k.field)->value.view(), k.valueAfter);
  EXPECT_TRUE(rig.console->core.EditActive()) << "the reply ends the edit";
  EXPECT_EQ(rig.console->core.ReplyScreenId(), k.screenId);
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CommandFrameTest, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandFrame, PreselectCommandsSetAndClearTheProgrammedFlags) {
  EntryRig rig;
  rig.Start(true);
  Screens& s = rig.console->screens;
  // Unit and program both count from 0 here, so this marks program 3 of unit B, giving the later
  // clear command something to remove.
  s.RecordPreselectProgrammed(1, 2, true);
  rig.Show(kPreselectScreen);

  rig.Select(1, 6, "NO  ");
  rig.Keys(" \r");
  // Stands in for the reply that would close the first edit, so that the second field can be
  // opened.
  rig.console->core.EndFieldEdit();
  rig.Select(2, 12, "PROG");
  rig.Keys(" \r");

  EXPECT_TRUE(s.PreselectProgrammed(0, 1));   // unit A, program 2
  EXPECT_FALSE(s.PreselectProgrammed(1, 2));  // unit B, program 3
  // The neighbouring flags must stay clear, which would expose swapped or shifted indexes.
  EXPECT_FALSE(s.PreselectProgrammed(0, 2));
  EXPECT_FALSE(s.PreselectProgrammed(1, 1));
}

}  // namespace
}  // namespace trv::testing

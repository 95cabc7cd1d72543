#include <string>

#include "replies/reply_fixture.h"

namespace trv::testing {
namespace {

class SwitchStatus : public ReplyTest {};

TEST_F(SwitchStatus, FlagsSetTheSwitchFieldsAndOnlyChangedOnesAreRedrawn) {
  Receive(2, kSwitchUnit, Reply("PACOS_", "13"));
  EXPECT_EQ(Status(0, 0), "N/A");
  EXPECT_EQ(Status(0, 1), "AUTO");
  EXPECT_EQ(Status(0, 2), "B");
  EXPECT_EQ(Status(0, 3), "MAN");

  // The draw pass has drawn all four; the next reply changes three.
  for (int f = 0; f < 4; ++f) c.screens.Status(0, f).drawn = 1;
  Decode(&Replies::DecodeSwitchOperatingStatus, 2, kSwitchUnit, Reply("PACOS_", "05"));
  const char* texts[] = {"A", "MAN", "A", "MAN"};
  // Field 3 reads MAN both before and after, so its flag stays 1; the other three change and are
  // reset to 0.
  const int drawn[] = {0, 0, 0, 1};
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(Status(0, f), texts[f]) << f;
    EXPECT_EQ(StatusDrawn(0, f), drawn[f]) << f;
  }
}

TEST_F(SwitchStatus, UnitAddressIsCopiedToTheCommFieldOnlyWhenItChanges) {
  // After the flags 13 come two addresses in hexadecimal: 0C is 12 for unit A and 0D is 13 for
  // unit B.
  Receive(2, kSwitchUnit, Reply("PACOS_", "130C0D"));
  EXPECT_EQ(Status(0, 4), "12");
  EXPECT_EQ(Status(0, 5), "13");
  EXPECT_EQ(CommUtil(kUnitA, 0), "12");
  EXPECT_EQ(CommUtil(kUnitB, 0), "13");
  EXPECT_EQ(c.screens.CommUtil(kUnitA, 0).drawn, 0);  // the comm/util screen draws it when entered

  // The 7 would be overwritten if the address were copied again. The flag is preset to 0 because
  // the decoder sets it to 1 when the address is the same, rather than leaving it as found.
  c.screens.CommUtil(kUnitA, 0).value = "7";
  c.screens.Status(0, 4).drawn = 0;
  Decode(&Replies::DecodeSwitchOperatingStatus, 2, kSwitchUnit, Reply("PACOS_", "130C0D"));
  EXPECT_EQ(StatusDrawn(0, 4), 1);
  EXPECT_EQ(CommUtil(kUnitA, 0), "7");
}

TEST_F(SwitchStatus, UnitsSerialSettingsFromFourDigits) {
  // After the flags and the addresses 01 and 02 come four single digits, baud rate and parity for
  // unit A, then for unit B: 6 is 19200, 2 is NO, 0 is 9600 and 1 is OD.
  Receive(2, kSwitchUnit, Reply("PACOS_", "1301026201"));
  EXPECT_EQ(CommUtil(kUnitA, 1), "19200");
  EXPECT_EQ(CommUtil(kUnitA, 2), "NO");
  EXPECT_EQ(CommUtil(kUnitB, 1), "9600 ");
  EXPECT_EQ(CommUtil(kUnitB, 2), "OD");

  // A digit outside its list leaves that value; the others are still read.
  Receive(2, kSwitchUnit, Reply("PACOS_", "1301027350"));
  // Of the digits 7350, the 7 and the 3 lie outside their lists, so unit A keeps 19200 and NO; 5
  // and 0 give unit B 300 and EV.
  EXPECT_EQ(CommUtil(kUnitA, 1), "19200");
  EXPECT_EQ(CommUtil(kUnitA, 2), "NO");
  EXPECT_EQ(CommUtil(kUnitB, 1), "300  ");
  EXPECT_EQ(CommUtil(kUnitB, 2), "EV");

  // Six characters only: the serial settings stay.
  Receive(2, kSwitchUnit, Reply("PACOS_", "130102"));
  EXPECT_EQ(CommUtil(kUnitB, 1), "300  ");
  EXPECT_EQ(CommUtil(kUnitB, 2), "EV");
}

TEST_F(SwitchStatus, FirstOperatingStatusAfterIdentificationReloadsTheSelection) {
  c.screens.selection().MoveToField(0, 1);
  Receive(1, kSwitchUnit, ">0/ET_- 316 SW_2.00\r\nA:  None\r\nB:  None\r\n]");
  ASSERT_TRUE(c.replies.SelectionReloadPending());
  Receive(2, kSwitchUnit, Reply("PACOS_", "02"));
  EXPECT_EQ(c.screens.selection().EditBuffer().str(), "AUTO");
  EXPECT_EQ(c.screens.selection().ValueBeforeEdit().str(), "AUTO");
  EXPECT_FALSE(c.replies.SelectionReloadPending());
}

TEST_F(SwitchStatus, MaintenanceVoltages) {
  struct Case { const char* payload; const char* xva; const char* xvb; const char* v5; const char* v32; };
  // Two hexadecimal digits per voltage, in the order of the columns. C8 is 200, giving 13.8 on the
  // scale shared by the first two, 7.8 on the third and 42.6 on the fourth.
  const Case cases[] = {
      {"C8C8C8C8", "13.8", "13.8", "7.8", "42.6"},
      {"FFFFFFFF", "17.5", "17.5", "9.9", "54.3"},
      {"00000000", "0.0", "0.0", "0.0", "0.0"},
  };
  for (const Case& k : cases) {
    Receive(3, kSwitchUnit, Reply("PACMS_", k.payload));
    EXPECT_EQ(Status(0, 6), k.xva) << k.payload;
    EXPECT_EQ(Status(0, 7), k.xvb) << k.payload;
    EXPECT_EQ(Status(0, 8), k.v5) << k.payload;
    EXPECT_EQ(Status(0, 9), k.v32) << k.payload;
  }
}

TEST_F(SwitchStatus, LegacySoftwareIgnoresNotApplicableBits) {
  // "0" sets no bits; "`" (0x60) sets the not-applicable bits of ULA and ULB only.
  // Each older version of the switch unit's software, then newer ones and
  // neighbours of theirs that are none of them.
  struct Case { const char* identification; const char* ula; };
  const Case cases[] = {
      {"316 SW_1.06", "OK "},  {"316 SW_1.05", "OK "},  {"316 SW_1.04", "OK "},  {"316 SW_1.03", "OK "},
      {"316 SW_1.02", "OK "},  {"316 SW_1.01", "OK "},  {"316R SW_1.01", "OK "}, {"316R SW_1.00", "OK "},
      {"316R SW_1.02", "OK "}, {"316 SW_2.00", "N/A"},  {"316 SW_1.10", "N/A"},  {"316 SW_1.00", "N/A"},
      {"316R SW_1.10", "N/A"}, {"316R SW_1.03", "N/A"},
  };
  for (const Case& k : cases) {
    Rig fresh;
    Console& console = *fresh.console;
    console.devices.At(0).SetIdentification(k.identification);
    console.link.NotePollAnswered(4);
    console.poll.ServeDevice(0);
    console.replies.DispatchReply(Reply("PACFS_", "0`00"));
    EXPECT_EQ(console.screens.Status(0, 14).value.str(), k.ula) << k.identification;
    EXPECT_EQ(console.screens.Status(0, 15).value.str(), k.ula) << k.identification;
    EXPECT_EQ(console.screens.Status(0, 13).value.str(), "OK ") << k.identification;
  }
}

TEST_F(SwitchStatus, FaultLatchRecordsEachNewFaultOnce) {
  // Character 1 with bit 0x01: "XVA = " (field 10) in fault.
  const std::string fault = Reply("PACFS_", "1000");
  const std::string ok = Reply("PACFS_", "0000");
  struct Step { const std::string* reply; bool clearLatches; const char* text; std::size_t records; };
  const Step steps[] = {
      {&fault, false, "FLT", 1}, {&fault, false, "FLT", 1}, {&fault, false, "FLT", 1},
      {&ok, false, "OK*", 1},    {&ok, true, "OK ", 1},      {&fault, false, "FLT", 2},
  };
  int n = 0;
  for (const Step& step : steps) {
    if (step.clearLatches) c.screens.ClearFaultLatches();
    Receive(4, kSwitchUnit, *step.reply);
    EXPECT_EQ(Status(0, 10), step.text) << "step " << n;
    EXPECT_EQ(c.faults.FaultLog().size(), step.records) << "step " << n;
    ++n;
  }
  EXPECT_EQ(c.faults.FaultLog().back().equipment.str(), "QBX");
}

TEST_F(SwitchStatus, NotApplicableThenOkReadsPlainOk) {
  // " " (0x20) holds ULA's not-applicable bit; 0x08 none of its bits.
  Receive(4, kSwitchUnit, Reply("PACFS_", "0 00"));
  EXPECT_EQ(Status(0, 14), "N/A");
  // The literal is split because a hexadecimal escape takes in all the hex digits that follow;
  // unsplit, the two zeros would become part of it.
  Receive(4, kSwitchUnit, Reply("PACFS_", "0\x08" "00"));
  EXPECT_EQ(Status(0, 14), "OK ");
}

TEST_F(SwitchStatus, ShortFaultPayloadLeavesTheUnsentIndicators) {
  // The carriage return after three characters has bit 0x01 set; it is not
  // the fourth indicator character and must not read as a fault.
  Receive(4, kSwitchUnit, Reply("PACFS_", "000"));
  EXPECT_EQ(Status(0, 18), "OK ");
  EXPECT_EQ(Status(0, 19), "XXX");
  EXPECT_TRUE(c.faults.FaultLog().empty());
}

TEST_F(SwitchStatus, ErrorReplyChangesNothingButReleasesTheKeyboard) {
  Receive(3, kSwitchUnit, Reply("PACMS_", "C8C8C8C8"));
  Receive(3, kSwitchUnit, Reply("PACMS_", "?FFFFFFFF"));
  EXPECT_EQ(Status(0, 6), "13.8");
  EXPECT_FALSE(c.core.KeyboardHeld());
}

}  // namespace
}  // namespace trv::testing

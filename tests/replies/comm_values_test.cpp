/*
 * Checks how replies to polls fill the columns of the comm/util screen. Each test passes in a
 * reply with the request it answers, the device and the screen being shown, then compares the
 * stored value, its drawn flag and the text on the screen. Replies within a test build on each
 * other: an earlier good one often supplies the value that a later one must keep or replace, so
 * their order matters.
 */
#include <string>

#include "replies/reply_fixture.h"

namespace trv::testing {
namespace {

class CommValues : public ReplyTest {};

TEST_F(CommValues, BaudRateOfUnitBIsStoredAndDrawnWithoutTouchingThePort) {
  const LineSettings before = rig.serial.line;
  Receive(42, kUnitB, Reply("BR_", "19200", 7), kCommUtilScreen);
  EXPECT_EQ(CommUtil(kUnitB, 1), "19200");
  EXPECT_EQ(c.screens.CommUtil(kUnitB, 1).drawn, 1);
  EXPECT_EQ(rig.Text(7, 71, 5), "19200");
  EXPECT_EQ(rig.serial.line, before);
}

TEST_F(CommValues, ValuesGoToTheFieldOfTheirRequest) {
  struct Case { int requestType; int device; const char* mnemonic; const char* value; int field; };
  const Case cases[] = {
      {33, kSwitchUnit, "PS_", "OD", 2}, {37, kUnitA, "PS_", "NO", 2},  {39, kUnitA, "RFJ_", "ON", 5},
      {45, kUnitB, "RFJ_", "OFF", 5},    {60, kUnitA, "XFE_", "EN", 10}, {80, kUnitA, "RSW_", "12345", 6},
      {46, kUnitB, "LFE_", "ON", 7},     {71, kUnitB, "LPE_", "OFF", 8},
  };
  for (const Case& k : cases) {
    Receive(k.requestType, k.device, Reply(k.mnemonic, k.value), kCommUtilScreen);
    EXPECT_EQ(CommUtil(k.device, k.field), k.value) << k.requestType;
  }
}

TEST_F(CommValues, UnitAddressIsMirroredOnTheStatusScreen) {
  Receive(35, kUnitA, Reply("AS_", "9"), kCommUtilScreen);
  EXPECT_EQ(CommUtil(kUnitA, 0), "9");
  EXPECT_EQ(Status(kSwitchUnit, 4), "9");
  // The status screen is not showing, so the copy is stored but left marked as not drawn.
  EXPECT_EQ(StatusDrawn(kSwitchUnit, 4), 0);
  Receive(41, kUnitB, Reply("AS_", "23"), kCommUtilScreen);
  EXPECT_EQ(Status(kSwitchUnit, 5), "23");
  // The switch unit's own address has no copy on the status screen; field 4 must still hold unit
  // A's 9.
  Receive(31, kSwitchUnit, Reply("ASR_", "4"), kCommUtilScreen);
  EXPECT_EQ(CommUtil(kSwitchUnit, 0), "4");
  EXPECT_EQ(Status(kSwitchUnit, 4), "9");
}

TEST_F(CommValues, UnreadableValuesLeaveTheField) {
  // A good address comes first, so that a bad reply which got through would visibly replace the 9
  // or its copy.
  Receive(35, kUnitA, Reply("AS_", "9"), kCommUtilScreen);
  const char* replies[] = {
      ">1/AS_1234\r\n]",  // longer than the field: a cut address would name another device
      ">1/AS_\r\n]",      // empty
      ">1/AS9\r\n]",      // no "_"
      ">1/AS_?\r\n]",
  };
  for (const char* reply : replies) {
    Receive(35, kUnitA, reply, kCommUtilScreen);
    EXPECT_EQ(CommUtil(kUnitA, 0), "9") << reply;
    EXPECT_EQ(Status(kSwitchUnit, 4), "9") << reply;
  }
}

TEST_F(CommValues, LockModeOnTheStatusScreenSetsTheLockWithoutDrawing) {
  // The lock has to take effect whichever screen is up, but the text may be drawn only when its
  // own screen is showing.
  Receive(38, kUnitA, Reply("LM_", "LK"), kStatusScreen);
  EXPECT_TRUE(c.devices.At(kUnitA).Locked());
  EXPECT_EQ(CommUtil(kUnitA, 4), "LK");
  EXPECT_EQ(c.screens.CommUtil(kUnitA, 4).drawn, 0);
  EXPECT_NE(rig.Text(15, 43, 2), "LK");

  Receive(38, kUnitA, Reply("LM_", "EN"), kCommUtilScreen);
  EXPECT_FALSE(c.devices.At(kUnitA).Locked());
  EXPECT_EQ(rig.Text(15, 43, 2), "EN");

  // An unchanged value does not refresh the flag.
  c.devices.At(kUnitA).TakeLockMode(true);
  // The field already holds EN, so the lock set by hand just above survives; only a changed value
  // passes the mode on to the device.
  Receive(38, kUnitA, Reply("LM_", "EN"), kCommUtilScreen);
  EXPECT_TRUE(c.devices.At(kUnitA).Locked());
  EXPECT_EQ(c.screens.CommUtil(kUnitA, 4).drawn, 1);
}

TEST_F(CommValues, ErrorWithFiveMarksAnOptionAbsent) {
  // Both options are filled first, because the one LFE error below must turn LFE and LPE alike
  // into N/A.
  Receive(40, kUnitA, Reply("LFE_", "ON"), kCommUtilScreen);
  Receive(70, kUnitA, Reply("LPE_", "ON"), kCommUtilScreen);
  Receive(40, kUnitA, ">1/LFE_?5\r\n]", kCommUtilScreen);
  EXPECT_EQ(CommUtil(kUnitA, 7), "N/A");
  EXPECT_EQ(CommUtil(kUnitA, 8), "N/A");
  EXPECT_EQ(rig.Text(20, 43, 3), "N/A");  // LPE drawn with unit A's column

  // The second such reply only marks LFE drawn: nothing is drawn again and
  // LPE keeps whatever it holds by then.
  c.screens.CommUtil(kUnitA, 8).value = "ON";
  c.screens.CommUtil(kUnitA, 8).drawn = 1;
  // ZZZ is a marker over LFE's place on the screen: any redraw of the field would wipe it out.
  rig.screen.SetTextPosition(19, 43);
  rig.screen.OutText("ZZZ");
  Receive(40, kUnitA, ">1/LFE_?5\r\n]", kCommUtilScreen);
  EXPECT_EQ(rig.Text(19, 43, 3), "ZZZ");
  EXPECT_EQ(CommUtil(kUnitA, 8), "ON");
}

TEST_F(CommValues, ErrorWithoutFiveKeepsTheOption) {
  Receive(80, kUnitA, Reply("RSW_", "12"), kCommUtilScreen);
  Receive(80, kUnitA, ">1/RSW_?\r\n]", kCommUtilScreen);
  EXPECT_EQ(CommUtil(kUnitA, 6), "12");
  // A "5" in the device's address is not the unit's "option absent" answer.
  Receive(80, kUnitA, ">5/RSW_?\r\n]", kCommUtilScreen);
  EXPECT_EQ(CommUtil(kUnitA, 6), "12");
  // Here the 5 follows the question mark as well, and that one counts: the 12 gives way to N/A.
  Receive(80, kUnitA, ">5/RSW_?5\r\n]", kCommUtilScreen);
  EXPECT_EQ(CommUtil(kUnitA, 6), "N/A");
}

}  // namespace
}  // namespace trv::testing

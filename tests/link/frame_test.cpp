// Command frames on the line, the address at their head, the reply
// time-out they arm, and the line turn-around.
#include <gtest/gtest.h>

#include "link/request_catalogue.h"
#include "support/echo_peer.h"
#include "support/rig.h"

namespace trv::testing {
namespace {

struct RequestFrameCase {
  int userAddress;  // switch unit; units follow at +1, +2
  int requestType;
  const char* bytes;
};

// Frames of the catalogue as they leave the port.
TEST(FrameTest, RequestsGoOutAsAddressSlashMnemonicCarriageReturn) {
  const RequestFrameCase cases[] = {
      {12, 34, "<12/LM_\r"},    // the switch unit's lock mode
      {5, 2, "<5/PACOS_\r"},    // operating status at address 5
      {5, 12, "<7/PACFS_\r"},   // unit B's fault status at 7
      {5, 21, "<6/SEL_\r"},     // unit A's pre-selects at 6
      {253, 1, "<253/ET_\r"},
  };
  for (const auto& tc : cases) {
    Rig rig;
    rig.StartAsIfConfigured(true, tc.userAddress, 0, 0);
    rig.serial.sent.clear();
    rig.console->link.SendRequest(tc.requestType);
    ASSERT_EQ(rig.serial.sent.size(), 1u) << tc.bytes;
    EXPECT_EQ(rig.serial.sent[0].bytes, tc.bytes);
    EXPECT_TRUE(rig.console->link.RequestOutstanding());
  }
}

TEST(FrameTest, ValuesNeverSentGoNowhere) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  rig.serial.sent.clear();
  for (int type : {0, 13, 30, 47, 82, 255}) rig.console->link.SendRequest(type);
  EXPECT_TRUE(rig.serial.sent.empty());
  EXPECT_FALSE(rig.console->link.RequestOutstanding());
}

struct AddressCase {
  const char* name;
  bool redundant;
  bool editActive;
  int screenId;
  int selectedField;
  int selectedDevice;
  int device;
  const char* expected;
};

// Addresses 1, 2, 3 (redundant) or 5 (single); the value before the edit is 9.
TEST(FrameTest, StartFrameChoosesTheAddressOfAnAddressEdit) {
  const AddressCase cases[] = {
      {"switch, no edit", true, false, 3, 0, 0, 0, "<1/"},
      {"switch, own address edit", true, true, 3, 0, 0, 0, "<9/"},
      {"unit A, own address edit, redundant", true, true, 3, 0, 1, 1, "<1/"},
      {"unit B, own address edit", true, true, 3, 0, 2, 2, "<1/"},
      {"unit A, other device's address edit", true, true, 3, 0, 2, 1, "<2/"},
      {"unit A, edit of another field", true, true, 3, 1, 1, 1, "<2/"},
      {"unit A, edit on the status screen", true, true, 1, 0, 1, 1, "<2/"},
      {"single, address edit, any device selected", false, true, 3, 0, 0, 1, "<9/"},
      {"single, no edit", false, false, 3, 0, 1, 1, "<5/"},
  };
  for (const auto& tc : cases) {
    Rig rig;
    rig.StartAsIfConfigured(tc.redundant, tc.redundant ? 1 : 5, 0, 0);
    Console& c = *rig.console;
    if (tc.editActive)
      c.core.OpenEntry();
    else
      c.core.CloseEntry();
    c.core.ChangeScreen(static_cast<uint8_t>(tc.screenId));
    c.screens.selection().MoveToField(tc.selectedDevice, tc.selectedField);
    c.screens.selection().TakeSelectedValue("9");
    c.screens.selection().BeginEdit();
    c.link.StartFrame(tc.device);
    EXPECT_EQ(c.link.CommandFrame().str(), tc.expected) << tc.name;
  }
}

struct TimeoutCase {
  int requestType;
  int baudIndex;
  uint32_t ticks;
};

// The reply timer expires exactly the table's number of ticks after the
// frame has left the line.
TEST(FrameTest, ReplyTimerRunsTheTimeOutOfTheTable) {
  const TimeoutCase cases[] = {
      {5, 0, 36},   // short, 9600
      {1, 0, 72},   // the switch unit's identification is long
      {6, 3, 36},   // short, 1200
      {6, 4, 72},   // short, 600
      {21, 3, 72},  // pre-selects are long
      {22, 5, 126}, // long, 300
      {1, 6, 126},  // long, 19200 counts with the slow rates here
      {2, 6, 72},
  };
  for (const auto& tc : cases) {
    Rig rig;
    rig.StartAsIfConfigured(true, 1, tc.baudIndex, 0);
    Link& link = rig.console->link;
    EXPECT_EQ(link.ReplyTimeoutFor(FindRequest(tc.requestType)->longFlag, tc.baudIndex), tc.ticks);
    link.SendRequest(tc.requestType);
    const int64_t startTick = NsToTicks(rig.clock.MonotonicNs());
    while (!link.ReplyTimedOut) rig.wait.WaitForEvent(INT64_MAX, -1);
    EXPECT_EQ(NsToTicks(rig.clock.MonotonicNs()) - startTick, static_cast<int64_t>(tc.ticks))
        << "type " << tc.requestType << " baud index " << tc.baudIndex;
  }
}

TEST(FrameTest, TurnAroundKeepsTheFramesOwnEchoOutOfTheReply) {
  Rig rig;
  EchoPeer peer;
  peer.echoFrames = true;
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  c.link.SendRequest(2);
  // RTS went down and reception came back only after the last bit left.
  EXPECT_FALSE(rig.serial.rts);
  EXPECT_GE(rig.clock.MonotonicNs(), rig.serial.sent.back().atNs + 10 * EchoPeer::CharacterNs(rig.serial.line));
  const int64_t until = rig.clock.MonotonicNs() + 200'000'000;
  while (rig.clock.MonotonicNs() < until) rig.wait.WaitForEvent(until, -1);
  c.core.reception.Collect(c.serial());
  EXPECT_TRUE(c.core.reception.Complete());
  EXPECT_EQ(c.core.reception.Text(), ">1/PACOS_?\r\n]");
}

// A port whose transmitter never reports done.
class StuckSerial : public VirtualSerial {
 public:
  using VirtualSerial::VirtualSerial;
  bool TransmitDone() override {
    Pump();
    return false;
  }
};

// A console on a port whose transmitter never reports done, about to send
// to the switch unit at address 1.
struct StuckPortRig {
  StuckPortRig() {
    serial.Open(0, kSerialBufferSize, kSerialBufferSize);
    c.screens.CommUtil(0, 0).value = "1";
  }
  VirtualClock clock;
  VirtualKeyboard keyboard{clock};
  StuckSerial serial{clock};
  TickTimers timers{clock};
  VirtualWait wait{clock, serial, timers};
  Screen screen{nullptr};
  TempDir dir;
  Platform platform{serial, screen, keyboard, clock, timers, wait, dir.path()};
  Console c{platform};
};

TEST(FrameTest, WaitForTheEndOfAFrameIsBounded) {
  StuckPortRig rig;
  Console& c = rig.c;
  c.link.SendRequest(2);  // "<1/PACOS_\r": 10 characters
  // Twice the frame's time at 300 baud, plus a second.
  const int64_t expected = 2 * 10 * 11 * 1'000'000'000LL / 300 + 1'000'000'000LL;
  EXPECT_NEAR(static_cast<double>(rig.clock.MonotonicNs()), static_cast<double>(expected), 3e6);
  // Then it goes on as if the frame had gone: timer armed, line turned round.
  EXPECT_NE(c.link.ReplyTimer, 0);
  EXPECT_FALSE(rig.serial.rts);
}

// Ctrl+C (or a closed terminal) during the wait on a stalled adapter is not
// swallowed: the wait ends at once and the main loop ends the program.
TEST(FrameTest, EndOfTheProgramIsNotHeldByAStalledPort) {
  StuckPortRig rig;
  Console& c = rig.c;
  rig.keyboard.gone = true;
  c.link.SendRequest(2);
  EXPECT_LT(rig.clock.MonotonicNs(), 10'000'000);
  EXPECT_FALSE(rig.serial.rts);
  EXPECT_FALSE(c.core.MainLoopPass()) << "the loop ends";
}

}  // namespace
}  // namespace trv::testing

// Replies at every turn-around the lines in use give, in the forms real
// equipment sends at that moment, on every kind of line: nothing that
// arrives after the frame's last character has left may be lost, and the
// frame's own echo must never be taken for its answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/console.h"
#include "platform/keyboard/keyboard.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

using lk70sim::Model;
using lk70sim::ReplyMode;
using lk70sim::VirtualPeer;
using Kind = VirtualSerial::TransmitView;

struct LineKind {
  const char* name;
  Kind view;
  int64_t lateByNs;
  bool twoWire;
};

// A local port with a view of its transmitter, the same on two wires
// (RS-485: the frame comes back), a pty or USB adapter that reports a frame
// sent once written, and a network line whose estimate of the line time
// runs 10 ms past the frame's end.
constexpr LineKind kLines[] = {
    {"local port", Kind::kLastBit, 0, false},
    {"two-wire port", Kind::kLastBit, 0, true},
    {"pty or USB adapter", Kind::kAtOnce, 0, false},
    {"network line", Kind::kLate, 10'000'000, false},
};

struct Form {
  const char* name;
  ReplyMode mode;
};

constexpr Form kForms[] = {
    {"start mark present", ReplyMode::Normal},
    {"start mark lost", ReplyMode::LostStart},
    {"framing mark in the glitch before the head", ReplyMode::Glitch},
};

constexpr double kTurnaroundsMs[] = {0.1, 0.2, 1.0, 5.0};

struct System {
  explicit System(const LineKind& kind) : peer(Model::Redundant(1)) {
    rig.serial.transmitView = kind.view;
    rig.serial.lateByNs = kind.lateByNs;
    rig.serial.hearsOwnFrame = kind.twoWire;
    rig.serial.SetPeer(&peer);
    rig.StartAsIfConfigured(true, 1, 0, 0);
  }
  Console& c() { return *rig.console; }
  void Press(int scanCode) { rig.keyboard.PressExtended(scanCode, rig.clock.MonotonicNs()); }
  void Type(const char* keys) { rig.keyboard.Type(keys, rig.clock.MonotonicNs()); }
  Rig rig;
  VirtualPeer peer;
};

TEST(TurnAround, EveryReplyIsTakenWhateverTheLineTurnAroundAndForm) {
  for (const LineKind& line : kLines) {
    for (double turnaround : kTurnaroundsMs) {
      for (const Form& form : kForms) {
        const std::string name = std::string(line.name) + ", " + std::to_string(turnaround) + " ms, " + form.name;
        System sys(line);
        sys.peer.SetTurnaroundMs(turnaround);
        for (const char* device : {"S", "A", "B"}) sys.peer.SetMode(device, form.mode);
        Console& c = sys.c();
        // Every device answers its first request, and none ever times out.
        bool everSilent = false;
        const int64_t end = sys.rig.clock.MonotonicNs() + 40'000'000'000LL;
        bool allAnswered = false;
        while (sys.rig.clock.MonotonicNs() < end) {
          c.core.MainLoopPass();
          allAnswered = allAnswered || (!c.devices.At(0).NoCommunication() && !c.devices.At(1).NoCommunication() &&
                                        !c.devices.At(2).NoCommunication());
          if (allAnswered && (c.devices.At(0).NoCommunication() || c.devices.At(1).NoCommunication() ||
                              c.devices.At(2).NoCommunication()))
            everSilent = true;
        }
        EXPECT_TRUE(allAnswered) << name;
        EXPECT_FALSE(everSilent) << name;
        EXPECT_EQ(sys.rig.Text(2, 37, 11), "740 SW_2.10") << name;
        EXPECT_EQ(c.screens.Status(kUnitA, 0).value.view(), "6123.500") << name;
        EXPECT_GT(sys.peer.frames().size(), 20u) << name;
      }
    }
  }
}

// A device that does not answer stays silent on a two-wire line: its
// request, heard back, is never taken for the answer.
TEST(TurnAround, TheFrameHeardBackIsNoAnswer) {
  for (const LineKind& line : kLines) {
    System sys(line);
    sys.rig.serial.hearsOwnFrame = true;
    sys.peer.Silent("A");
    Console& c = sys.c();
    sys.rig.RunFor(30.0);
    EXPECT_TRUE(c.devices.At(kUnitA).NoCommunication()) << line.name;
    EXPECT_FALSE(c.devices.At(kSwitchUnit).NoCommunication()) << line.name;
    EXPECT_EQ(c.screens.Status(kUnitA, 0).value.view(), "XXXX.XXX") << line.name;
    EXPECT_FALSE(sys.rig.serial.rts) << line.name << ": RTS is up only while a frame is on the line";
  }
}

// The parity change of the comm/util screen: the switch unit acknowledges
// as its line switches, so the second half of the answer arrives under the
// new parity, every character marked. The acknowledgement is still taken:
// the PC follows, the setting is kept, and polling goes on.
TEST(TurnAround, ParityAcknowledgementAcrossTheSwitchIsTaken) {
  for (const LineKind& line : kLines) {
    System sys(line);
    Console& c = sys.c();
    sys.Press(scan::F3);
    ASSERT_TRUE(sys.rig.RunUntil([&] { return c.screens.CommUtil(kSwitchUnit, kCommParity).value.view() == "EV"; },
                                 60.0))
        << line.name;
    ASSERT_TRUE(sys.rig.RunUntil([&] { return !c.core.KeyboardHeld() && !c.link.RequestOutstanding(); }, 10.0));
    for (int key : {scan::Home, scan::Down, scan::Down}) sys.Press(key);
    sys.Type(" ");
    ASSERT_TRUE(sys.rig.RunUntil([&] { return c.core.EditActive(); }, 10.0)) << line.name;
    sys.peer.SetMode("S", ReplyMode::MidSwitch, 1);
    const std::filesystem::path settingsFile = sys.rig.dir.path() / "trv_lk.ini";
    std::filesystem::remove(settingsFile);
    sys.Type("\r");
    ASSERT_TRUE(sys.rig.RunUntil([&] { return !c.core.EditActive(); }, 30.0)) << line.name;
    const auto sent = sys.peer.RequestsTo(1);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sys.peer.model().SwitchUnit()->line.parity, lk70sim::Parity::Odd) << line.name;
    EXPECT_EQ(c.settings.ParityIndex(), 1) << line.name << ": the PC follows";
    EXPECT_EQ(sys.rig.serial.line.parityCode, kParityOdd) << line.name;
    EXPECT_EQ(c.screens.CommUtil(kSwitchUnit, kCommParity).value.view(), "OD") << line.name;
    std::ifstream saved(settingsFile);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("user_ps = 1"), std::string::npos) << line.name << ": the acknowledged setting is saved";
    sys.rig.RunFor(20.0);
    EXPECT_FALSE(c.devices.At(kSwitchUnit).NoCommunication()) << line.name;
    EXPECT_FALSE(c.devices.At(kUnitA).NoCommunication()) << line.name;
  }
}

// Terminal mode's parity change: the answer that comes across the switch is
// echoed as read, marked characters and all.
TEST(TurnAround, TerminalModeEchoesTheParityAnswerAcrossTheSwitch) {
  for (const LineKind& line : kLines) {
    System sys(line);
    Console& c = sys.c();
    ASSERT_TRUE(sys.rig.RunUntil([&] { return !c.devices.At(kSwitchUnit).NoCommunication(); }, 30.0)) << line.name;
    sys.Press(scan::F4);
    ASSERT_TRUE(
        sys.rig.RunUntil([&] { return c.core.ScreenId() == kTerminalScreen && !c.core.KeyboardHeld(); }, 10.0));
    sys.rig.RunFor(1.0);
    sys.peer.SetMode("S", ReplyMode::MidSwitch, 1);
    sys.Press(scan::AltP);
    sys.Press(scan::Down);
    sys.Type("\r");
    sys.rig.RunFor(3.0);
    ASSERT_EQ(sys.rig.serial.sent.back().bytes, "<1/PS_OD\r") << line.name;
    bool echoed = false;
    for (int row = 3; row <= 23; ++row) echoed = echoed || sys.rig.screen.RowText(row).find(">1/PS_OD") != std::string::npos;
    EXPECT_TRUE(echoed) << line.name << ": the answer is shown";
    EXPECT_EQ(c.settings.ParityIndex(), 1) << line.name;
  }
}

}  // namespace
}  // namespace trv::testing

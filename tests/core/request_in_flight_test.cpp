// Every reply answers its own request: an operator who changes a field and
// then presses Esc or changes screens (before Enter, while the command's
// acknowledgement is on its way, or after it) leaves no false fault record,
// no value in a field its reply did not answer, the PC and the equipment on
// the same line, and trv_lk.ini saved only where the PC's line moved.
// Under virtual time against the simulated equipment, whose
// acknowledgements take 0.8 s.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "console/console.h"
#include "platform/keyboard/keyboard.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

using lk70sim::Line;
using lk70sim::Model;
using lk70sim::Parity;
using lk70sim::VirtualPeer;

constexpr int64_t kMs = 1'000'000;

enum class When { BeforeEnter, BeforeAcknowledgement, AfterAcknowledgement };

struct FieldKind {
  const char* name;
  int screen;
  int device;
  int field;
  // Fields the command may change, as "screen:device:field" ("*" for any field).
  std::set<std::string> mayChange;
  bool movesPcLine;
};

const FieldKind kKinds[] = {
    {"status field (switch unit's ULS)", kStatusScreen, 0, 0, {"1:0:0"}, false},
    {"pre-select field (unit A's PROG/CLR #1)", kPreselectScreen, 1, 0, {"2:1:*", "1:1:5", "1:1:1"}, false},
    {"the PC's own Parity", kCommUtilScreen, 0, 2, {"3:0:2"}, true},
    {"the PC's own Baud", kCommUtilScreen, 0, 1, {"3:0:1"}, true},
    {"a unit's link speed (unit A's Baud)", kCommUtilScreen, 1, 1, {"3:1:1"}, false},
    {"Lock (unit A's)", kCommUtilScreen, 1, 4, {"3:1:4"}, false},
};

struct Rig2 : Rig {
  Rig2() : peer(Model::Redundant(1, Line{9600, Parity::Even, 2})) {
    serial.SetPeer(&peer);
    StartAsIfConfigured(true, 1, 0, 0);
  }
  Console& c() { return *console; }
  void Press(int scanCode) { keyboard.PressExtended(scanCode, clock.MonotonicNs()); }
  void Type(const char* text) { keyboard.Type(text, clock.MonotonicNs()); }
  // Shows a screen and lets every device answer its requests there.
  void Visit(int screen) {
    if (c().core.ScreenId() != screen) {
      Press(scan::F1 + screen - 1);
      ASSERT_TRUE(RunUntil([&] { return c().core.ScreenId() == screen; }, 10.0));
    }
    RunFor(30.0);
    for (int d = 0; d < 3; ++d)
      ASSERT_FALSE(c().devices.At(d).NoCommunication()) << "device " << d << " on screen " << screen;
  }
  // Every field's value on the three data screens (trailing blanks aside:
  // two replies write the same rate with and without its padding).
  std::map<std::string, std::string> Fields() {
    std::map<std::string, std::string> out;
    Screens& s = c().screens;
    auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(' ') + 1); };
    for (int d = 0; d < 3; ++d) {
      for (int f = 0; f < kStatusFieldsPerDevice; ++f) out["1:" + std::to_string(d) + ":" + std::to_string(f)] = trimmed(s.Status(d, f).value.str());
      for (int f = 0; f < kPreselectFieldsPerDevice; ++f) out["2:" + std::to_string(d) + ":" + std::to_string(f)] = trimmed(s.Preselect(d, f).value.str());
      for (int f = 0; f < kCommUtilFieldsPerDevice; ++f) out["3:" + std::to_string(d) + ":" + std::to_string(f)] = trimmed(s.CommUtil(d, f).value.str());
    }
    return out;
  }
  void Select(int device, int field) {
    Screens& s = c().screens;
    s.selection().MoveToField(device, field);
    s.PlaceCursorOnSelectedField();
    s.LoadSelection();
  }
  int CommandsHeard() {
    int n = 0;
    for (const auto& f : peer.frames()) {
      const std::size_t underscore = f.frame.find('_');
      n += underscore != std::string::npos && underscore + 1 < f.frame.size();
    }
    return n;
  }
  std::string SettingsFile() {
    std::ifstream in(dir.path() / "trv_lk.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  VirtualPeer peer;
};

bool MayChange(const FieldKind& k, const std::string& key) {
  if (k.mayChange.count(key)) return true;
  const std::string prefix = key.substr(0, key.rfind(':') + 1);
  return k.mayChange.count(prefix + "*") > 0;
}

int ParityIndexOf(Parity p) { return p == Parity::Even ? 0 : p == Parity::Odd ? 1 : 2; }
int ParityIndexOfCode(int code) { return code == kParityOdd ? 1 : code == kParityNone ? 2 : 0; }

TEST(RequestInFlight, EscOrAScreenChangeAroundACommandLeavesEveryoneWhereTheAnswerSays) {
  const struct { When when; const char* name; } kWhens[] = {
      {When::BeforeEnter, "before Enter"},
      {When::BeforeAcknowledgement, "after Enter, before the acknowledgement"},
      {When::AfterAcknowledgement, "after the acknowledgement"},
  };
  for (const FieldKind& k : kKinds) {
   for (const bool screenChange : {false, true}) {
    for (const auto& w : kWhens) {
      SCOPED_TRACE(std::string(k.name) + (screenChange ? ", Esc and a screen change " : ", Esc ") + w.name);
      Rig2 rig;
      Console& c = rig.c();
      rig.peer.model().ackDelayNs = 800 * kMs;
      for (int screen : {kStatusScreen, kPreselectScreen, kCommUtilScreen}) rig.Visit(screen);
      rig.Visit(k.screen);
      const auto before = rig.Fields();
      const int commandsBefore = rig.CommandsHeard();

      ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 5.0));
      rig.Select(k.device, k.field);
      rig.Type(" ");
      ASSERT_TRUE(rig.RunUntil([&] { return c.core.EditActive(); }, 5.0));
      if (w.when != When::BeforeEnter) {
        rig.Type("\r");
        ASSERT_TRUE(rig.RunUntil([&] { return c.link.Requests().IsCommand(); }, 5.0));
        if (w.when == When::BeforeAcknowledgement) {
          rig.RunFor(0.1);
          ASSERT_TRUE(c.link.Requests().IsCommand()) << "the acknowledgement is still to come";
        } else {
          ASSERT_TRUE(rig.RunUntil([&] { return !c.link.Requests().IsCommand(); }, 5.0));
        }
      }
      rig.keyboard.Type("\x1b", rig.clock.MonotonicNs() + kMs);
      if (screenChange) rig.keyboard.PressExtended(k.screen == kStatusScreen ? scan::F3 : scan::F1, rig.clock.MonotonicNs() + 2 * kMs);
      ASSERT_TRUE(rig.RunUntil([&] { return rig.keyboard.Pending() == 0; }, 0.3));
      if (w.when == When::BeforeAcknowledgement) {
        EXPECT_TRUE(c.link.Requests().IsCommand()) << "Esc came before the acknowledgement";
      }
      EXPECT_FALSE(c.core.EditActive());
      rig.RunFor(3.0);

      EXPECT_EQ(rig.CommandsHeard() - commandsBefore, w.when == When::BeforeEnter ? 0 : 1);
      for (int screen : {kStatusScreen, kPreselectScreen, kCommUtilScreen}) rig.Visit(screen);
      EXPECT_TRUE(c.faults.FaultLog().empty()) << c.faults.FaultLog().size() << " records";
      for (const auto& [key, value] : rig.Fields()) {
        if (MayChange(k, key)) continue;
        EXPECT_EQ(value, before.at(key)) << "field " << key;
      }
      const Line& equipment = rig.peer.model().SwitchUnit()->line;
      EXPECT_EQ(rig.serial.line.speed, equipment.speed);
      EXPECT_EQ(ParityIndexOfCode(rig.serial.line.parityCode), ParityIndexOf(equipment.parity));
      EXPECT_EQ(c.settings.ParityIndex(), ParityIndexOf(equipment.parity));
      const bool moved = k.movesPcLine && w.when != When::BeforeEnter;
      EXPECT_EQ(equipment.speed != 9600 || equipment.parity != Parity::Even, moved) << "the equipment moved";
      const std::string ini = rig.SettingsFile();
      if (moved) {
        EXPECT_NE(ini.find("user_br = " + std::to_string(c.settings.BaudIndex()) + "\r\n"), std::string::npos)
            << ini;
        EXPECT_NE(ini.find("user_ps = " + std::to_string(c.settings.ParityIndex()) + "\r\n"), std::string::npos)
            << ini;
      } else {
        EXPECT_EQ(ini, "") << "trv_lk.ini is written only when the PC's line moved";
      }
    }
   }
  }
}

// The Parity step of the device on the PC's line waits for the poll that
// is out; its command leaves at the parity both sides use, and the link
// stays up.
TEST(RequestInFlight, ParityStepWhileAPollIsOutKeepsTheLink) {
  Rig2 rig;
  Console& c = rig.c();
  rig.Visit(kCommUtilScreen);
  rig.peer.endpoint().turnaroundNs = 300 * kMs;  // a poll is out most of the time
  ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 5.0));
  rig.Select(kSwitchUnit, kCommParity);
  ASSERT_TRUE(rig.RunUntil([&] { return c.link.Requests().IsPoll(); }, 5.0));
  rig.keyboard.Type(" \r", rig.clock.MonotonicNs() + 20 * kMs);
  rig.RunFor(0.1);
  ASSERT_TRUE(c.link.Requests().IsPoll());
  EXPECT_FALSE(c.core.EditActive()) << "the step waits for the poll's reply";
  EXPECT_EQ(c.settings.ParityIndex(), 0);
  ASSERT_TRUE(rig.RunUntil([&] { return c.link.Requests().IsCommand(); }, 10.0));
  const auto& heard = rig.peer.frames().back();
  EXPECT_EQ(heard.frame, "<1/PS_OD");
  EXPECT_EQ(heard.heard.parity, Parity::Even) << "the command leaves at the parity both sides used";
  const int64_t end = rig.clock.MonotonicNs() + 20'000 * kMs;
  while (rig.clock.MonotonicNs() < end) {
    c.core.MainLoopPass();
    for (int d = 0; d < 3; ++d) ASSERT_FALSE(c.devices.At(d).NoCommunication()) << "device " << d;
  }
  EXPECT_EQ(rig.peer.model().SwitchUnit()->line.parity, Parity::Odd);
  EXPECT_EQ(rig.serial.line.parityCode, kParityOdd);
}

// A speed changed in terminal mode is the one both sides use afterwards:
// back on the comm/util screen with the PC line's parity field selected
// (where every burst retunes the line) the console stays at it.
TEST(RequestInFlight, TerminalModeSpeedChangeIsKeptOnTheDataScreens) {
  Rig2 rig;
  Console& c = rig.c();
  rig.Visit(kStatusScreen);
  rig.Press(scan::F4);
  ASSERT_TRUE(rig.RunUntil([&] { return c.core.ScreenId() == kTerminalScreen; }, 5.0));
  rig.keyboard.Type("<1/BR_4800\r", rig.clock.MonotonicNs() + kMs);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.peer.model().SwitchUnit()->line.speed == 4800; }, 10.0));
  rig.RunFor(2.0);
  ASSERT_EQ(rig.serial.line.speed, 4800u);
  rig.Visit(kCommUtilScreen);
  rig.Select(kSwitchUnit, kCommParity);
  rig.RunFor(20.0);
  EXPECT_EQ(rig.serial.line.speed, 4800u);
  for (int d = 0; d < 3; ++d) EXPECT_FALSE(c.devices.At(d).NoCommunication()) << "device " << d;
}

// Keys that send wait for a command's answer as for a poll's: Enter on a
// new entry opened after Esc goes out only once the first command has been
// answered, and that answer does not end the new entry.
TEST(RequestInFlight, ANewEntrysEnterWaitsForTheCommandOut) {
  Rig2 rig;
  Console& c = rig.c();
  rig.peer.model().ackDelayNs = 800 * kMs;
  rig.Visit(kStatusScreen);
  ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 5.0));
  rig.Select(kSwitchUnit, 0);  // ULS
  rig.Type(" \r");
  ASSERT_TRUE(rig.RunUntil([&] { return c.link.Requests().IsCommand(); }, 5.0));
  const std::size_t framesBefore = rig.peer.frames().size();
  rig.Type("\x1b");
  rig.RunFor(0.05);
  rig.Select(kSwitchUnit, 2);  // DLS
  rig.Type(" \r");
  rig.RunFor(0.3);
  EXPECT_EQ(rig.peer.frames().size(), framesBefore) << "no frame while the command is out";
  EXPECT_TRUE(c.core.EditActive());
  ASSERT_TRUE(rig.RunUntil([&] { return rig.peer.frames().size() > framesBefore; }, 5.0));
  EXPECT_EQ(rig.peer.frames().back().frame, "<1/DLS_B");
  EXPECT_TRUE(c.core.EditActive()) << "the first command's answer did not end the new entry";
  ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 5.0));
  EXPECT_FALSE(c.core.EditActive());
  EXPECT_EQ(c.screens.Status(kSwitchUnit, 0).value.str(), "B");
  EXPECT_EQ(c.screens.Status(kSwitchUnit, 2).value.str(), "B");
}

}  // namespace
}  // namespace trv::testing

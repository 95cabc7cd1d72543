// "Acquire Comm?": the address and rate searches against the simulated
// equipment, their endings, the parity they infer, the switch unit's status
// exchange, and the unit settings asked of the switch unit.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "commands/acquisition_progress.h"
#include "support/echo_peer.h"
#include "support/files.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

using lk70sim::Line;
using lk70sim::Model;
using lk70sim::Parity;
using lk70sim::VirtualPeer;

constexpr uint32_t kSearchSpeeds[] = {19200, 9600, 4800, 2400, 1200, 600, 300};

struct Attempt {
  std::string frame;
  uint32_t speed;
  bool operator==(const Attempt&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Attempt& a) { return o << a.frame << "@" << a.speed; }

// The attempts of a search: the groups before `group`, whole, then in that
// group every speed before `speed`, whole, then addresses up to `address`.
std::vector<Attempt> AttemptsUpTo(const std::string& query, int address, uint32_t speed) {
  std::vector<Attempt> out;
  const int group = (address - 1) / 9 * 9 + 1;
  for (int g = 1; g <= group; g += 9)
    for (uint32_t s : kSearchSpeeds)
      for (int a = g; a < g + 9; ++a) {
        out.push_back({"<" + std::to_string(a) + query, s});
        if (g == group && s == speed && a == address) return out;
      }
  return out;
}

std::vector<Attempt> Heard(const VirtualPeer& peer) {
  std::vector<Attempt> out;
  for (const auto& f : peer.frames()) out.push_back({f.frame, f.heard.speed});
  return out;
}

// A console on the comm/util screen with an "Acquire Comm?" entry open.
struct AcquireRig {
  Rig rig;
  VirtualPeer peer;
  AcquireRig(bool redundant, Model model, int parityIndex = 0) : peer(std::move(model)) {
    rig.serial.SetPeer(&peer);
    rig.StartAsIfConfigured(redundant, 1, 0, parityIndex);
    Console& con = c();
    con.core.ChangeScreen(kCommUtilScreen);
    con.screens.ShowCommUtilScreen();
    con.core.OpenEntry();
  }
  Console& c() { return *rig.console; }
  std::string Marker(int column) { return rig.Text(10, column, 7); }
};

struct FoundCase {
  const char* name;
  int address;
  uint32_t speed;
  int baudIndex;
  const char* rateText;
};

TEST(AcquisitionTest, SingleTerminalIsFoundAfterExactlyTheAttemptsOfTheSearchOrder) {
  const FoundCase cases[] = {
      {"address 3 at 4800: third pass over the first group", 3, 4800, 1, "4800"},
      {"address 12 at 600: after the first group at all seven speeds", 12, 600, 4, "600 "},
  };
  for (const auto& tc : cases) {
    AcquireRig a(false, Model::Single(tc.address, Line{tc.speed, Parity::Even, 2}));
    Console& c = a.c();
    std::vector<std::string> markerSeen;
    a.peer.endpoint().onFrame = [&](const lk70sim::FrameRecord&) { markerSeen.push_back(a.Marker(46)); };
    c.commands.AcquireSingleTerminal();

    EXPECT_EQ(Heard(a.peer), AttemptsUpTo("/PS_", tc.address, tc.speed)) << tc.name;
    EXPECT_EQ(c.settings.BaudIndex(), tc.baudIndex) << tc.name;
    EXPECT_EQ(c.settings.BaudText().str(), std::to_string(tc.speed)) << tc.name;
    EXPECT_EQ(c.settings.UserAddress(), tc.address) << tc.name;
    EXPECT_EQ(c.settings.ParityIndex(), 0) << tc.name;
    EXPECT_EQ(c.screens.CommUtil(kUnitA, 0).value.str(), std::to_string(tc.address)) << tc.name;
    EXPECT_EQ(c.screens.CommUtil(kUnitA, 1).value.str(), tc.rateText) << tc.name;
    EXPECT_EQ(c.screens.CommUtil(kUnitA, 3).value.str(), "NO ") << tc.name;
    EXPECT_EQ(a.rig.Text(10, 46, 3), "NO ") << tc.name;
    EXPECT_EQ(a.rig.serial.line, (LineSettings{tc.speed, kParityEven, 7, 2})) << tc.name;
    EXPECT_EQ(c.core.ScreenId(), kCommUtilScreen) << tc.name;
    EXPECT_FALSE(c.core.EditActive()) << tc.name;
    EXPECT_TRUE(a.rig.screen.CursorShown()) << tc.name;
    // The marker blinked while the search ran.
    EXPECT_NE(std::find(markerSeen.begin(), markerSeen.end(), "WORKING"), markerSeen.end()) << tc.name;
    EXPECT_NE(std::find(markerSeen.begin(), markerSeen.end(), "       "), markerSeen.end()) << tc.name;

    // Polling then works at the found settings.
    a.rig.RunFor(6.0);
    EXPECT_FALSE(c.devices.At(kUnitA).NoCommunication()) << tc.name;
  }
}

struct ParityCase {
  const char* name;
  Parity devices;
  int parityIndex;            // after the search
  const char* fieldText;      // the "Parity    = " value after the search
  LineSettings line;          // the console's line after the search
};

// The console starts at odd parity with "OD" shown; the search always runs
// at even parity.
TEST(AcquisitionTest, ParityIsInferredFromTheErrorAnswer) {
  const ParityCase cases[] = {
      {"odd device", Parity::Odd, 1, "OD", {9600, kParityOdd, 7, 2}},
      {"no parity", Parity::None, 2, "NO", {9600, kParityNone, 8, 2}},
      {"even device: no \"?\", nothing changes", Parity::Even, 1, "OD", {9600, kParityEven, 7, 2}},
  };
  for (const auto& tc : cases) {
    AcquireRig a(false, Model::Single(2, Line{9600, tc.devices, 2}), 1);
    Console& c = a.c();
    c.commands.AcquireSingleTerminal();
    EXPECT_EQ(a.peer.frames().size(), 11u) << tc.name;  // 9 at 19200, then 1 and 2 at 9600
    EXPECT_EQ(c.settings.ParityIndex(), tc.parityIndex) << tc.name;
    EXPECT_EQ(c.screens.CommUtil(kUnitA, 2).value.str(), tc.fieldText) << tc.name;
    EXPECT_EQ(a.rig.serial.line, tc.line) << tc.name;
    EXPECT_EQ(c.settings.UserAddress(), 2) << tc.name;
    // The found line is stored: the next start talks at it.
    const std::string ini = testing::ReadFile(a.rig.dir.path() / "trv_lk.ini");
    EXPECT_NE(ini.find("user_addr = 2\r\n"), std::string::npos) << tc.name << ": " << ini;
    EXPECT_NE(ini.find("user_ps = " + std::to_string(tc.parityIndex) + "\r\n"), std::string::npos)
        << tc.name << ": " << ini;
  }
}

// A unit answering the switch unit's query at address 2 ("?UNKNOWN ...",
// with a "U") is passed over; the switch unit at 3 is found, and its
// operating status gives the units' addresses.
TEST(AcquisitionTest, SwitchUnitSearchPassesOverAUnitAndReadsTheUnitsAddresses) {
  Model model = Model::Redundant(3);
  model.Find("A")->address = 2;
  model.Find("B")->address = 7;
  AcquireRig a(true, std::move(model));
  Console& c = a.c();
  c.commands.AcquireSwitchUnit();

  std::vector<Attempt> expected = AttemptsUpTo("/DLS_", 3, 9600);
  expected.push_back({"<3/PACOS_", 9600});
  EXPECT_EQ(Heard(a.peer), expected);
  EXPECT_EQ(a.peer.frames()[10].outcome, "answered");  // unit A's refusal, passed over
  EXPECT_EQ(c.settings.UserAddress(), 3);
  EXPECT_EQ(c.settings.BaudIndex(), 0);
  EXPECT_EQ(c.screens.CommUtil(kSwitchUnit, 0).value.str(), "3");
  EXPECT_EQ(c.screens.CommUtil(kUnitA, 0).value.str(), "2");
  EXPECT_EQ(c.screens.CommUtil(kUnitB, 0).value.str(), "7");
  EXPECT_EQ(a.rig.Text(6, 44, 3), "2  ");
  EXPECT_EQ(a.rig.Text(6, 71, 3), "7  ");
  EXPECT_EQ(a.rig.screen.ColourAt(6, 44), c.colours.EditableColour);
  EXPECT_EQ(a.rig.Text(10, 20, 3), "NO ");
  EXPECT_EQ(c.screens.CommUtil(kSwitchUnit, 3).value.str(), "NO ");
  EXPECT_FALSE(c.core.EditActive());
}

struct AbortCase {
  const char* name;
  bool switchUnit;
  uint32_t speedAfter;
};

// A key ends the search after the attempt in progress; it is then handled
// by the key dispatcher.
TEST(AcquisitionTest, KeyEndsTheSearchAfterTheCurrentAttempt) {
  const AbortCase cases[] = {
      {"single terminal: left at the rate last tried", false, 19200},
      {"switch unit: back to its known speed", true, 9600},
  };
  for (const auto& tc : cases) {
    AcquireRig a(tc.switchUnit, tc.switchUnit ? Model::Redundant(100) : Model::Single(100));
    Console& c = a.c();
    a.rig.keyboard.PressExtended(scan::F5, 1'000'000'000);  // during the first attempt
    if (tc.switchUnit)
      c.commands.AcquireSwitchUnit();
    else
      c.commands.AcquireSingleTerminal();
    const int device = tc.switchUnit ? kSwitchUnit : kUnitA;
    const int column = tc.switchUnit ? 20 : 46;
    EXPECT_EQ(a.peer.frames().size(), 1u) << tc.name;
    EXPECT_EQ(a.rig.keyboard.Pending(), 2u) << tc.name;  // not read
    EXPECT_EQ(a.rig.serial.line.speed, tc.speedAfter) << tc.name;
    EXPECT_EQ(c.screens.CommUtil(device, 3).value.str(), "NO ") << tc.name;
    EXPECT_EQ(a.rig.Text(10, column, 7), "NO     ") << tc.name;
    EXPECT_EQ(a.rig.screen.ColourAt(10, column), c.colours.EditableColour) << tc.name;
    EXPECT_FALSE(c.core.EditActive()) << tc.name;
    c.core.MainLoopPass();
    EXPECT_EQ(c.core.ScreenId(), kFaultLogScreen) << tc.name;
  }
}

// Rows 28 and 29 say at every attempt which one of how many it is, what it
// tries, how long the rest may take at the current attempt's time, and that
// a key stops it; they are blank again once the search has ended.
TEST(AcquisitionTest, EveryAttemptIsShownWithWhatItTriesAndTheTimeLeft) {
  AcquireRig a(false, Model::Single(12, Line{600, Parity::Even, 2}));
  Console& c = a.c();
  std::vector<std::string> first, second;
  a.peer.endpoint().onFrame = [&](const lk70sim::FrameRecord&) {
    first.push_back(a.rig.Text(28, 1, 79));
    second.push_back(a.rig.Text(29, 1, 79));
  };
  c.commands.AcquireSingleTerminal();
  const std::vector<Attempt> attempts = AttemptsUpTo("/PS_", 12, 600);
  ASSERT_EQ(first.size(), attempts.size());
  for (std::size_t k = 0; k < attempts.size(); ++k) {
    const std::string address = attempts[k].frame.substr(1, attempts[k].frame.find('/') - 1);
    std::string expected = "Acquire Comm?  attempt " + std::to_string(k + 1) + " of 1827: address " + address + ", " +
                           std::to_string(attempts[k].speed) + " baud, even parity";
    expected.resize(79, ' ');
    EXPECT_EQ(first[k], expected) << "attempt " << k + 1;
    EXPECT_NE(second[k].find("Any key stops the search."), std::string::npos) << second[k];
  }
  // 1,827 attempts of 45 ticks at 19200 baud; 1,717 of 36 at 600.
  EXPECT_EQ(second[0].substr(0, 39), "At most 75 min left at 2.5 s an attempt");
  EXPECT_EQ(second.back().substr(0, 39), "At most 57 min left at 2.0 s an attempt");
  EXPECT_EQ(a.rig.Text(28, 1, 79), std::string(79, ' '));
  EXPECT_EQ(a.rig.Text(29, 1, 79), std::string(79, ' '));
}

TEST(AcquisitionTest, AWaitForTheSwitchUnitCountsDown) {
  AcquireRig a(true, Model::Redundant(1));
  Console& c = a.c();
  a.peer.Silent("S");
  c.screens.selection().MoveToField(kUnitB, 3);
  // Row 29 as every wait of the search finds it.
  std::vector<std::string> seen;
  std::string what;
  a.rig.clock.wakeSources.push_back([&] {
    what = a.rig.Text(28, 1, 60);
    const std::string row = a.rig.Text(29, 1, 17);
    if (seen.empty() || seen.back() != row) seen.push_back(row);
    return INT64_MAX;
  });
  c.commands.AcquireUnitThroughSwitch();
  a.rig.clock.wakeSources.clear();
  // 72 ticks at 9600 baud: 3.95 s.
  const std::vector<std::string> expected = {"At most 4 s left.", "At most 3 s left.", "At most 2 s left.",
                                             "At most 1 s left."};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(what, "Acquire Comm?  asking the switch unit for unit B's address a");
  EXPECT_EQ(a.rig.Text(29, 1, 79), std::string(79, ' ')) << "blank once the wait is over";
}

// Nothing answers: 29 groups x 7 rates x 9 addresses = 1,827 attempts, each
// ending by its time-out. In virtual time the search lasts the sum of the
// attempt time-outs, 29 x 9 x (45 + 27 + 27 + 27 + 32 + 36 + 45) = 62,379
// ticks (about 57 minutes), plus the frames' own time on the line.
TEST(AcquisitionTest, FailingSearchTriesEveryAddressAndRateAndEndsInFailed) {
  AcquireRig a(false, Model::Single(300));
  Console& c = a.c();
  const auto realStart = std::chrono::steady_clock::now();
  const int64_t start = a.rig.clock.MonotonicNs();
  c.commands.AcquireSingleTerminal();
  const double realSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
  const int64_t took = a.rig.clock.MonotonicNs() - start;

  const auto heard = Heard(a.peer);
  ASSERT_EQ(heard.size(), 1827u);
  EXPECT_EQ(heard.back(), (Attempt{"<261/PS_", 300}));
  int64_t frameNs = 0;
  for (const auto& h : heard) frameNs += static_cast<int64_t>(h.frame.size() + 1) * 11 * 1'000'000'000LL / h.speed;
  const int64_t timeouts = TicksToNs(62379);
  // Each timer runs from within a tick: up to one tick less than its count.
  EXPECT_GE(took, timeouts - TicksToNs(1827));
  EXPECT_LE(took, timeouts + frameNs + 1'000'000'000);
  std::cout << "failing search: " << static_cast<double>(took) / 1e9 << " s of virtual time in "
            << realSeconds << " s of real time\n";
  EXPECT_LT(realSeconds, 20.0);

  EXPECT_EQ(a.rig.Text(10, 46, 7), "FAILED ");
  EXPECT_EQ(a.rig.screen.ColourAt(10, 46), c.colours.FaultColour);
  EXPECT_EQ(c.screens.CommUtil(kUnitA, 3).value.str(), "NO ");
  EXPECT_EQ(a.rig.serial.line, (LineSettings{9600, kParityEven, 7, 2}));
  EXPECT_EQ(c.settings.BaudIndex(), 0);  // the settings are not touched
  EXPECT_FALSE(c.core.EditActive());
}

struct UnitCase {
  const char* name;
  bool unitSilent;
  bool switchSilent;
  bool questionMark;
  const char* marker;  // at row 10, column 73 (nullptr: whatever the blinking left)
  const char* address;
  const char* rate;
  const char* parity;
  bool polledNext;
};

TEST(AcquisitionTest, UnitSettingsAreAskedOfTheSwitchUnit) {
  const UnitCase cases[] = {
      {"normal answer", false, false, false, "NO     ", "9", "2400", "OD", true},
      {"\"Unable\": the switch unit cannot reach it", true, false, false, "FAILED ", "3", "9600", "EV", true},
      {"\"?\": nothing shown, the entry kept", false, false, true, nullptr, "3", "9600", "EV", false},
      {"switch unit silent: FAILED after the attempt time-out", false, true, false, "FAILED ", "3", "9600",
       "EV", false},
  };
  for (const auto& tc : cases) {
    Model model = Model::Redundant(1);
    model.Find("B")->address = 9;
    model.Find("B")->line = Line{2400, Parity::Odd, 2};
    AcquireRig a(true, std::move(model));
    Console& c = a.c();
    if (tc.unitSilent) a.peer.Silent("B");
    if (tc.switchSilent) a.peer.Silent("S");
    if (tc.questionMark) a.peer.AnswerQuestionMark("S", 1);
    c.screens.selection().MoveToField(kUnitB, 3);
    c.screens.CommUtil(kUnitB, 3).value = "YES";
    a.rig.screen.SetTextPosition(10, 73);
    a.rig.screen.OutText("YES");
    const int64_t start = a.rig.clock.MonotonicNs();
    c.commands.AcquireUnitThroughSwitch();

    ASSERT_EQ(a.peer.frames().size(), 1u) << tc.name;
    EXPECT_EQ(a.peer.frames()[0].frame, "<1/POLL_B") << tc.name;
    if (tc.marker != nullptr) {
      EXPECT_EQ(a.rig.Text(10, 73, 7), tc.marker) << tc.name;
      EXPECT_EQ(c.screens.CommUtil(kUnitB, 3).value.str(), "NO ") << tc.name;
    } else {
      EXPECT_EQ(c.screens.CommUtil(kUnitB, 3).value.str(), "YES") << tc.name;
    }
    EXPECT_EQ(c.screens.CommUtil(kUnitB, 0).value.str(), tc.address) << tc.name;
    EXPECT_EQ(c.screens.CommUtil(kUnitB, 1).value.str(), tc.rate) << tc.name;
    EXPECT_EQ(c.screens.CommUtil(kUnitB, 2).value.str(), tc.parity) << tc.name;
    if (std::string(tc.address) == "9") {
      EXPECT_EQ(c.screens.Status(kSwitchUnit, 5).value.str(), "9") << tc.name;
    }
    EXPECT_EQ(c.devices.At(kUnitB).TurnDone(), !tc.polledNext) << tc.name;
    if (tc.polledNext) {
      EXPECT_TRUE(c.devices.At(kSwitchUnit).TurnDone()) << tc.name;
      EXPECT_TRUE(c.devices.At(kUnitA).TurnDone()) << tc.name;
    }
    if (tc.switchSilent) {
      // The switch unit asks the unit first: the console waits the long
      // time-out of a request to the switch unit (72 ticks at 9600 baud).
      EXPECT_NEAR(static_cast<double>(a.rig.clock.MonotonicNs() - start) / 1e9, 72 / 18.2065, 0.1);
    }
    // Neither the line nor the program's settings change, and nothing is
    // left for the main loop to take as a poll's answer or time-out.
    EXPECT_EQ(a.rig.serial.line, (LineSettings{9600, kParityEven, 7, 2})) << tc.name;
    EXPECT_FALSE(c.core.reception.Complete()) << tc.name;
    EXPECT_FALSE(c.link.ReplyTimedOut) << tc.name;
    EXPECT_FALSE(c.core.EditActive()) << tc.name;
  }
}

// Answers lacking "Rate" or "Par" are read no further than they go: the
// missing values leave their fields as they were.
TEST(AcquisitionTest, UnitAnswerWithoutRateOrParityLeavesThoseFields) {
  const struct {
    const char* answer;
    const char* address;
    const char* rate;
    const char* parity;
  } cases[] = {
      {">1/POLL_B\r\nAddress = 9\r\n]", "9", "9600", "EV"},
      {">1/POLL_B\r\nAddress = 9\r\nBaud Rate = 1200\r\n]", "9", "1200", "EV"},
      {">1/POLL_B\r\nParity = NO\r\nRate\r\n]", "NO", "9600", "EV"},
      {">1/POLL_B\r\nAddress = 12", "3", "9600", "EV"},  // never complete: time-out
  };
  for (const auto& tc : cases) {
    Rig rig;
    EchoPeer peer;
    peer.answer = [&](const EchoPeer::Frame&) { return std::string(tc.answer); };
    rig.serial.SetPeer(&peer);
    rig.StartAsIfConfigured(true, 1, 0, 0);
    Console& c = *rig.console;
    c.core.ChangeScreen(kCommUtilScreen);
    c.core.OpenEntry();
    c.screens.selection().MoveToField(kUnitB, c.screens.selection().SelectedField());
    c.commands.AcquireUnitThroughSwitch();
    EXPECT_EQ(c.screens.CommUtil(kUnitB, 0).value.str(), tc.address) << tc.answer;
    EXPECT_EQ(c.screens.CommUtil(kUnitB, 1).value.str(), tc.rate) << tc.answer;
    EXPECT_EQ(c.screens.CommUtil(kUnitB, 2).value.str(), tc.parity) << tc.answer;
  }
}

}  // namespace
}  // namespace trv::testing

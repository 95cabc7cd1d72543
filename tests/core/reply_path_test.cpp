// The road of a reply under virtual time, with the timing a loaded machine
// and a quick operator give it: keys pressed in one breath, a reply and its
// time-out in one pass, junk on the line, bytes during the status-refresh
// wait, a port that comes back, replies that answer something else.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "input/entry_rig.h"
#include "platform/keyboard/keyboard.h"
#include "support/echo_peer.h"
#include "support/rig.h"
#include "replay.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

using lk70sim::Indicator;
using lk70sim::Line;
using lk70sim::Model;
using lk70sim::Parity;
using lk70sim::VirtualPeer;

constexpr int64_t kMs = 1'000'000;

struct SimRig : Rig {
  explicit SimRig(int baudIndex = 0, uint32_t speed = 9600) : peer(Model::Redundant(1, Line{speed, Parity::Even, 2})) {
    serial.SetPeer(&peer);
    StartAsIfConfigured(true, 1, baudIndex, 0);
  }
  Console& c() { return *console; }
  // Runs until every device has answered and no request is out.
  void Settle(double seconds = 30.0) {
    ASSERT_TRUE(RunUntil(
        [&] {
          return !c().devices.At(0).NoCommunication() && !c().devices.At(1).NoCommunication() &&
                 !c().devices.At(2).NoCommunication();
        },
        seconds));
    ASSERT_TRUE(RunUntil([&] { return !c().link.RequestOutstanding() && !c().core.KeyboardHeld(); }, 10.0));
  }
  void Show(int screenId) {
    keyboard.PressExtended(scan::F1 + screenId - 1, clock.MonotonicNs());
    ASSERT_TRUE(RunUntil([&] { return c().core.ScreenId() == screenId; }, 10.0));
  }
  VirtualPeer peer;
};

int64_t TicksNs(int ticks) { return static_cast<int64_t>(ticks * 1e9 / 18.2065); }

// F6 (fault re-check) followed quickly by F4 or F5: the re-check's last
// step sends nothing, and the keys must not stay held on the new screen.
TEST(ReplyPath, FaultRecheckFollowedQuicklyByAnotherScreenLeavesKeysWorking) {
  struct Case {
    const char* name;
    int baudIndex;
    uint32_t speed;
    int secondKey;
    int64_t afterNs;
    int screen;
  };
  const Case cases[] = {
      {"F6 and F4 in one batch", 0, 9600, scan::F4, 0, kTerminalScreen},
      {"F4 within a second at 9600 baud", 0, 9600, scan::F4, 600 * kMs, kTerminalScreen},
      {"F5 in one batch", 0, 9600, scan::F5, 0, kFaultLogScreen},
      {"F5 within a few seconds at 300 baud", 5, 300, scan::F5, 2500 * kMs, kFaultLogScreen},
  };
  for (const Case& k : cases) {
    SimRig rig(k.baudIndex, k.speed);
    rig.Settle(90.0);
    Console& c = rig.c();
    const int64_t now = rig.clock.MonotonicNs();
    rig.keyboard.PressExtended(scan::F6, now);
    rig.keyboard.PressExtended(k.secondKey, now + k.afterNs);
    rig.RunFor(k.afterNs / 1e9 + 20.0);
    EXPECT_EQ(c.core.ScreenId(), k.screen) << k.name;
    EXPECT_FALSE(c.poll.FaultRecheckPending()) << k.name;
    EXPECT_FALSE(c.core.KeyboardHeld()) << k.name << ": no request is out, no key may wait";
    // Every key still works: F7 ends the program.
    rig.keyboard.PressExtended(scan::F7, rig.clock.MonotonicNs());
    rig.RunFor(5.0);
    EXPECT_TRUE(c.core.ExitRequested()) << k.name;
  }
}

// A loop running late sees the reply's "]" and the reply timer's expiry in
// the same pass: the reply answers the request, the time-out does not count.
TEST(ReplyPath, ReplyAndItsTimeOutInOnePassCountAsAnAnswer) {
  SimRig rig;
  rig.Settle();
  Console& c = rig.c();
  ASSERT_TRUE(rig.RunUntil([&] { return c.link.RequestOutstanding() && c.link.RequestType() == 6; }, 30.0));
  rig.clock.Advance(3000 * kMs);  // the machine was busy: reply and expiry both due
  c.core.MainLoopPass();
  EXPECT_FALSE(c.link.RequestOutstanding());
  EXPECT_FALSE(c.link.ReplyTimedOut);
  c.core.MainLoopPass();
  EXPECT_FALSE(c.devices.At(kUnitA).NoCommunication());
  EXPECT_EQ(rig.Text(2, 37, 11), "740 SW_2.10");
  // Unit A's turn goes on with its next request.
  ASSERT_TRUE(c.link.RequestOutstanding());
  EXPECT_EQ(c.link.RequestType(), 7);
}

// The simulator's reply whose end mark arrives just as the time-out runs
// out: it is taken or it times out, never both.
TEST(ReplyPath, ReplyArrivingAsItsTimeOutExpires) {
  SimRig rig;
  rig.Settle();
  Console& c = rig.c();
  rig.peer.model().lateNs = TicksNs(36);  // the time-out of a short request at 9600 baud
  rig.peer.SetMode("A", lk70sim::ReplyMode::Late, 1);
  int answered = 0, timedOut = 0;
  for (int pass = 0; pass < 20000 && rig.peer.model().Find("A")->mode == lk70sim::ReplyMode::Late; ++pass)
    c.core.MainLoopPass();
  const int64_t end = rig.clock.MonotonicNs() + 4000 * kMs;
  while (rig.clock.MonotonicNs() < end) {
    const bool outstanding = c.link.RequestOutstanding();
    const bool silentBefore = c.devices.At(kUnitA).NoCommunication();
    c.core.MainLoopPass();
    if (outstanding && !c.link.RequestOutstanding()) {
      if (c.devices.At(kUnitA).NoCommunication() && !silentBefore)
        ++timedOut;
      else ++answered;
    }
    if (answered + timedOut > 0) break;
  }
  EXPECT_EQ(answered + timedOut, 1);
  rig.RunFor(1.0);
  EXPECT_LE(static_cast<int>(c.devices.At(kUnitA).NoCommunication()), timedOut);
}

// One burst of junk without "]" costs at most the request it came with.
TEST(ReplyPath, JunkWithoutEndMarkCostsAtMostItsOwnRequest) {
  struct Case { const char* name; bool duringRequest; int maxTimeOuts; };
  for (const Case k : {Case{"between requests", false, 0}, Case{"before a reply", true, 1}}) {
    SimRig rig;
    rig.Settle();
    Console& c = rig.c();
    if (k.duringRequest) {
      ASSERT_TRUE(rig.RunUntil([&] { return c.link.RequestOutstanding() && c.link.RequestType() == 7; }, 30.0));
      rig.peer.SetMode("A", lk70sim::ReplyMode::Junk, 1);  // the junk goes ahead of the next reply
      ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 5.0));
    } else {
      rig.serial.InjectReceived(std::string(400, 'x'));
    }
    int timeOuts = 0;
    const std::size_t framesBefore = rig.peer.frames().size();
    const int64_t end = rig.clock.MonotonicNs() + 15'000 * kMs;
    while (rig.clock.MonotonicNs() < end) {
      bool silentBefore[3];
      for (int d = 0; d < 3; ++d) silentBefore[d] = c.devices.At(d).NoCommunication();
      c.core.MainLoopPass();
      for (int d = 0; d < 3; ++d) timeOuts += c.devices.At(d).NoCommunication() && !silentBefore[d];
    }
    EXPECT_LE(timeOuts, k.maxTimeOuts) << k.name;
    EXPECT_GT(rig.peer.frames().size() - framesBefore, 10u) << k.name;
    EXPECT_FALSE(c.devices.At(0).NoCommunication() || c.devices.At(1).NoCommunication() ||
                 c.devices.At(2).NoCommunication())
        << k.name;
  }
}

// Bytes that come during the status-refresh wait are neither the head of
// the refresh's reply nor the answer to the request before it.
TEST(ReplyPath, BytesDuringTheStatusRefreshWaitAreDropped) {
  SimRig rig;
  rig.Settle();
  Console& c = rig.c();
  rig.peer.model().Find("A")->unit.ucf = 6200.0;
  c.poll.RefreshStatusOf(1);
  ASSERT_TRUE(rig.RunUntil([&] { return c.poll.RefreshWaiting(); }, 1.0));
  // A fault-status reply from nowhere, and the start of some junk.
  c.link.NotePollAnswered(8);
  c.poll.ServeDevice(kUnitA);
  rig.serial.InjectReceived(">2/PACFS_\x07\x07\x07\x07\x07\r\n]");
  rig.serial.InjectReceived("#junk#");
  const std::size_t recordsBefore = c.faults.FaultLog().size();
  ASSERT_TRUE(
      rig.RunUntil([&] { return c.poll.StatusRefreshPending() == 0 && !c.link.RequestOutstanding(); }, 3.0));
  EXPECT_EQ(c.faults.FaultLog().size(), recordsBefore);
  EXPECT_NE(c.screens.Status(kUnitA, 13).value.view(), "FLT");
  EXPECT_EQ(c.screens.Status(kUnitA, 0).value.view(), "6200.000") << "the refresh's own reply is decoded";
}

// A reply whose head names another device or another request answers
// nothing: the request times out, no field or fault record comes of it.
TEST(ReplyPath, ReplyFromAnotherDeviceIsNoAnswer) {
  Rig rig;
  EchoPeer peer;
  peer.answer = [](const EchoPeer::Frame& f) -> std::optional<std::string> {
    if (f.mnemonic == "PACFS_" && f.address == "2") return std::string(">3/PACFS_\x07\x07\x07\x07\x07\r\n]");
    if (f.mnemonic == "PACMS_" && f.address == "2") return std::string(">2/PACFS_\x07\x07\x07\x07\x07\r\n]");
    return std::nullopt;
  };
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.RunFor(40.0);
  EXPECT_TRUE(c.faults.FaultLog().empty());
  EXPECT_NE(c.screens.Status(kUnitA, 13).value.view(), "FLT");
  int unitAFaultPolls = 0;
  for (const auto& f : peer.frames) unitAFaultPolls += f.address == "2" && f.mnemonic == "PACFS_";
  EXPECT_EQ(unitAFaultPolls, 0) << "unit A's turn ends at its refused maintenance reply";
}

// Characters received with a parity or framing error spoil their reply.
TEST(ReplyPath, GarbledCharacterSpoilsItsReply) {
  SimRig rig;
  rig.Settle();
  Console& c = rig.c();
  // A turn of unit A without its one-off lock and program requests.
  ASSERT_TRUE(rig.RunUntil(
      [&] { return !c.devices.At(kUnitA).ProgramCheckPending() && c.poll.PollDevice() == kSwitchUnit; }, 30.0));
  ASSERT_TRUE(rig.RunUntil([&] { return c.link.RequestOutstanding() && c.link.RequestType() == 7; }, 30.0));
  rig.peer.SetMode("A", lk70sim::ReplyMode::Silent, 1);  // the fault status after this request
  ASSERT_TRUE(rig.RunUntil([&] { return c.link.RequestOutstanding() && c.link.RequestType() == 8; }, 5.0));
  rig.serial.InjectReceived(">2/PACFS_");
  rig.serial.InjectGarbled("\x07");
  rig.serial.InjectReceived("\x07\x07\x07\x07\r\n]");
  ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 5.0));
  EXPECT_TRUE(c.faults.FaultLog().empty());
  EXPECT_TRUE(c.devices.At(kUnitA).NoCommunication()) << "the request timed out";
}

// After the adapter comes back the first request goes out within 2 s, to
// the device whose turn the unplugging cut.
TEST(ReplyPath, FirstRequestWithinTwoSecondsOfTheReconnectionToTheCutTurn) {
  SimRig rig;
  rig.Settle();
  Console& c = rig.c();
  const char* const addressOf[] = {"<1/", "<2/", "<3/"};
  // Unplugged during a request to cutDevice; a long absence lets the turns
  // run on to the cycle's end.
  struct Case {
    int cutDevice;
    double gone;
  };
  const Case cases[] = {{kUnitA, 3.0}, {kSwitchUnit, 7.3}, {kUnitB, 2.0}, {kUnitB, 15.0}, {kUnitA, 21.1}};
  for (const Case& k : cases) {
    ASSERT_TRUE(
        rig.RunUntil([&] { return c.poll.PollDevice() == k.cutDevice && c.link.RequestOutstanding(); }, 30.0));
    rig.serial.Unplug();
    rig.RunFor(k.gone);
    const std::size_t before = rig.peer.frames().size();
    const int64_t back = rig.clock.MonotonicNs();
    const int cut = c.poll.PollDevice();  // the turn the loss of the line left
    if (k.gone < 5.0) {
      EXPECT_EQ(cut, k.cutDevice) << "a short absence leaves the cut turn where it was";
    }
    rig.serial.Replug();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.peer.frames().size() > before; }, 12.0)) << k.gone;
    EXPECT_LT(rig.peer.frames()[before].atNs - back, 2000 * kMs) << "unplugged for " << k.gone << " s";
    EXPECT_EQ(rig.peer.frames()[before].frame.substr(0, 3), addressOf[cut]) << "unplugged for " << k.gone << " s";
    rig.Settle();
    EXPECT_FALSE(c.devices.At(0).NoCommunication());
  }
}

// Stepping a unit's parity on the comm/util screen of the redundant system
// leaves the PC's line alone; the switch unit's, or the single terminal's,
// takes the PC's parity with it.
TEST(ReplyPath, StepsOfAUnitsParityDoNotRetuneThePcsLine) {
  struct Case { const char* name; bool redundant; int device; bool follows; };
  const Case cases[] = {
      {"redundant, unit A", true, 1, false},
      {"redundant, unit B", true, 2, false},
      {"redundant, switch unit", true, 0, true},
      {"single terminal", false, 1, true},
  };
  for (const Case& k : cases) {
    EntryRig rig;
    rig.Start(k.redundant, 1, 0, 0);
    rig.Show(kCommUtilScreen);
    rig.Select(k.device, 2, "EV");
    rig.Keys(" ");  // EV -> OD
    Console& c = *rig.console;
    ASSERT_TRUE(c.core.EditActive()) << k.name;
    EXPECT_EQ(c.settings.ParityIndex(), k.follows ? 1 : 0) << k.name;
    // Until its command has left, a received burst keeps the line at the
    // parity both sides use.
    rig.serial.InjectReceived("x");
    c.core.MainLoopPass();
    EXPECT_EQ(rig.serial.line.parityCode, kParityEven) << k.name;
    // Once it has, the burst of its answer is read at the parity it asks for.
    rig.Keys("\r");
    ASSERT_TRUE(c.link.RequestOutstanding()) << k.name;
    rig.serial.InjectReceived("x");
    c.core.MainLoopPass();
    EXPECT_EQ(rig.serial.line.parityCode, k.follows ? kParityOdd : kParityEven) << k.name;
  }
}

// The unit query through the switch unit waits at least as long as an
// ordinary command to the switch unit, and an answer after it gave up is
// never taken as the answer to the next poll.
TEST(ReplyPath, LateAnswerToTheUnitQueryIsNotTheNextPollsAnswer) {
  SimRig rig;
  rig.Settle();
  Console& c = rig.c();
  rig.Show(kCommUtilScreen);
  rig.RunUntil([&] { return !c.link.RequestOutstanding() && !c.core.KeyboardHeld(); }, 10.0);
  rig.peer.model().lateNs = 4500 * kMs;  // after the 72-tick (3.96 s) wait
  rig.peer.SetMode("S", lk70sim::ReplyMode::Late, 1);
  c.screens.selection().MoveToField(kUnitB, c.screens.selection().SelectedField());
  c.core.OpenEntry();
  const int64_t start = rig.clock.MonotonicNs();
  c.commands.AcquireUnitThroughSwitch();
  EXPECT_GE(rig.clock.MonotonicNs() - start, TicksNs(72) - 100 * kMs);
  const std::string asa = c.screens.Status(kSwitchUnit, 4).value.str();
  const std::string uls = c.screens.Status(kSwitchUnit, 0).value.str();
  rig.RunFor(15.0);
  EXPECT_EQ(c.screens.Status(kSwitchUnit, 4).value.str(), asa);
  EXPECT_EQ(c.screens.Status(kSwitchUnit, 0).value.str(), uls);
  EXPECT_FALSE(c.devices.At(kSwitchUnit).NoCommunication());
}

}  // namespace
}  // namespace trv::testing

namespace trv::testing {
namespace {

// A field report as a test: the simulator replays a capture of a single
// terminal whose fault status carries two faults in one CR-valued character
// and a CR as its last character.
TEST(ReplyPath, FieldReportReplayedAgainstTheConsole) {
  lk70sim::ReplayScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("@1/ET_ +0.01 >1/ET_740 SW_2.10\\r\\n]\n"
                           "@1/PACOS_ +0.01 >1/PACOS_08B408C0327D42\\r\\n]\n"
                           "@1/PACMS_ +0.01 >1/PACMS_58565FD1D1D1AE\\r\\n]\n"
                           "@1/LM_ +0.01 >1/LM_EN\\r\\n]\n"
                           "@1/PGM_ +0.01 >1/PGM_1:USED 2:USED 3:NONE\\r\\n]\n"
                           "@1/PACFS_ +0.01 >1/PACFS_\\x0d\\x00\\x0a\\x00\\x0d\\r\\n]\n",
                           error))
      << error;
  Rig rig;
  VirtualPeer peer(Model::Single(1));
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(false, 1, 0, 0);
  peer.endpoint().StartReplay(script, rig.clock.MonotonicNs());
  Console& c = *rig.console;
  ASSERT_TRUE(rig.RunUntil([&] { return c.faults.FaultLog().size() >= 4; }, 60.0));
  for (int field : {13, 15, 20, 25}) EXPECT_EQ(c.screens.Status(kUnitA, field).value.view(), "FLT") << field;
  for (int field : {14, 16, 17, 18, 19, 21, 22, 23, 24}) EXPECT_EQ(c.screens.Status(kUnitA, field).value.view(), "OK ") << field;
  rig.RunFor(5.0);
  EXPECT_EQ(c.faults.FaultLog().size(), 4u);
}

// Two answers to something else in a row (another device's, late): the
// second is checked against the frame as the first was, and neither is
// taken for unit A's.
TEST(ReplyPath, EveryReplyIsCheckedAgainstTheFrameNotOnlyTheFirst) {
  SimRig rig;
  rig.Settle();
  Console& c = rig.c();
  ASSERT_TRUE(rig.RunUntil([&] { return c.link.RequestOutstanding() && c.link.RequestType() == 6; }, 30.0));
  const std::string unitB = ">3/PACOS_12201220FA0034\r\n]";
  for (int i = 0; i < 2; ++i) {
    rig.serial.InjectReceived(unitB);
    c.core.MainLoopPass();
    EXPECT_TRUE(c.link.RequestOutstanding()) << "answer " << i + 1 << " taken";
  }
  ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 5.0));
  EXPECT_EQ(c.screens.Status(kUnitA, 0).value.view(), "6123.500");
}

// The same capture from equipment set to odd parity while the PC's line is
// even: every character arrives with a parity error, so no reply is taken
// and no fault is recorded from it.
TEST(ReplyPath, RepliesAtAnotherParityAreNeverTaken) {
  lk70sim::ReplayScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("@1/ET_ +0.01 >1/ET_740 SW_2.10\\r\\n]\n"
                           "@1/PACFS_ +0.01 >1/PACFS_\\x0d\\x00\\x0a\\x00\\x0d\\r\\n]\n",
                           error))
      << error;
  Rig rig;
  VirtualPeer peer(Model::Single(1, Line{9600, Parity::Odd, 2}));
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(false, 1, 0, 0);
  peer.endpoint().StartReplay(script, rig.clock.MonotonicNs());
  Console& c = *rig.console;
  rig.RunFor(60.0);
  int identificationRequests = 0;
  for (const auto& f : peer.frames()) identificationRequests += f.frame == "<1/ET_";
  EXPECT_GE(identificationRequests, 2) << "the console kept asking";
  EXPECT_TRUE(c.devices.At(kUnitA).NoCommunication());
  EXPECT_TRUE(c.faults.FaultLog().empty());
}

}  // namespace
}  // namespace trv::testing

namespace trv::testing {
namespace {

// Line noise makes no fault records: 100 s of random bursts (with "]" and
// ">" among them) over a healthy system leave the fault log empty.
TEST(ReplyPath, LineNoiseMakesNoFalseFaultRecords) {
  SimRig rig;
  rig.Settle();
  Console& c = rig.c();
  uint32_t random = 12345;
  auto next = [&] {
    random = random * 1103515245u + 12345u;
    return (random >> 16) & 0x7FFF;
  };
  int64_t nextNoise = rig.clock.MonotonicNs();
  const int64_t end = rig.clock.MonotonicNs() + 100'000 * kMs;
  while (rig.clock.MonotonicNs() < end) {
    if (rig.clock.MonotonicNs() >= nextNoise) {
      std::string burst;
      const unsigned length = 1 + next() % 40;
      for (unsigned i = 0; i < length; ++i) {
        const unsigned pick = next() % 16;
        burst += pick == 0 ? ']' : pick == 1 ? '>' : static_cast<char>(next() & 0x7F);
      }
      rig.serial.InjectReceived(burst);
      nextNoise = rig.clock.MonotonicNs() + (50 + next() % 400) * kMs;
    }
    c.core.MainLoopPass();
  }
  EXPECT_TRUE(c.faults.FaultLog().empty()) << c.faults.FaultLog().size() << " false records";
}

}  // namespace
}  // namespace trv::testing

// The main loop's passes: keys held while a poll is out, replies for a
// screen no longer shown, time-outs by screen and edit state, the reply
// buffer's bound, the parity re-apply rule, the time base, and idling.
#include <gtest/gtest.h>

#include "core/time_base.h"

#include <filesystem>
#include <string>

#include "support/echo_peer.h"
#include "support/rig.h"

namespace trv::testing {
namespace {

double Seconds(const Rig& rig) { return static_cast<double>(const_cast<Rig&>(rig).clock.MonotonicNs()) / 1e9; }

struct HeldKeyCase {
  const char* name;
  bool silent;
  double endsAt;  // when F7 takes effect, seconds
};

// F7 pressed while the switch unit's identification is out sends nothing:
// it takes effect at once, whether the reply comes or not.
TEST(MainLoopTest, F7DoesNotWaitForTheOutstandingPoll) {
  const HeldKeyCase cases[] = {
      {"answered after 0.3 s", false, 0.05},
      {"never answered", true, 0.05},
  };
  for (const auto& tc : cases) {
    Rig rig;
    EchoPeer peer;
    peer.replyDelayNs = 300'000'000;
    if (tc.silent) peer.silentAddresses = {"1"};
    rig.serial.SetPeer(&peer);
    rig.StartAsIfConfigured(true, 1, 0, 0);
    rig.keyboard.PressExtended(scan::F7, 50'000'000);
    rig.RunFor(10.0);
    EXPECT_TRUE(rig.console->core.ExitRequested()) << tc.name;
    EXPECT_NEAR(Seconds(rig), tc.endsAt, 0.06) << tc.name;
    EXPECT_EQ(peer.frames.size(), 1u) << tc.name;
  }
}

// The operator goes to terminal mode while the poll is out; its time-out
// only frees the line (no report on a screen it was not for), and the late
// reply is dropped there, not echoed.
TEST(MainLoopTest, LateReplyForAScreenNoLongerShownIsDropped) {
  Rig rig;
  EchoPeer peer;
  peer.replyDelayNs = 5'000'000'000;
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.keyboard.PressExtended(scan::F4, 1'000'000'000);
  rig.RunFor(1.05);
  ASSERT_EQ(c.core.ScreenId(), kTerminalScreen);
  ASSERT_TRUE(c.link.RequestOutstanding());
  rig.RunFor(3.45);
  rig.RunFor(1.5);
  ASSERT_EQ(peer.frames.size(), 1u);
  EXPECT_FALSE(c.link.RequestOutstanding());
  EXPECT_FALSE(c.core.KeyboardHeld());
  EXPECT_TRUE(c.core.reception.Text().empty());
  EXPECT_EQ(c.devices.At(kSwitchUnit).StatusText().str(), "No Communication");
  for (int row = 1; row <= 30; ++row) EXPECT_EQ(rig.screen.RowText(row).find("ET_"), std::string::npos) << row;
}

// A status refresh asked for just before the operator left for terminal
// mode goes out there; its reply is dropped, and the keyboard must not stay
// held for ever.
TEST(MainLoopTest, DroppedReplyReleasesTheKeyboard) {
  Rig rig;
  EchoPeer peer;
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.keyboard.PressExtended(scan::F4, 0);
  rig.RunFor(0.1);
  ASSERT_EQ(c.core.ScreenId(), kTerminalScreen);
  peer.frames.clear();
  c.poll.RefreshStatusOf(1);
  rig.RunFor(2.0);
  ASSERT_EQ(peer.Heard(), std::vector<std::string>({"2 PACOS_"}));
  EXPECT_FALSE(c.core.KeyboardHeld());
  rig.keyboard.PressExtended(scan::F7, rig.clock.MonotonicNs());
  rig.RunFor(0.1);
  EXPECT_TRUE(c.core.ExitRequested());
}

struct TimeOutCase {
  const char* name;
  int screenId;
  bool editActive;
  bool reported;  // "No Communication " for unit A at row 2, column 37
};

TEST(MainLoopTest, TimeOutIsReportedOnlyForAPollOnAPollingScreen) {
  const TimeOutCase cases[] = {
      {"poll on the status screen", kStatusScreen, false, true},
      {"poll on the pre-select screen", kPreselectScreen, false, true},
      {"operator command on the status screen", kStatusScreen, true, false},
      {"terminal mode", kTerminalScreen, false, false},
      {"fault log", kFaultLogScreen, false, false},
      {"key macros", kMacroScreen, false, false},
  };
  for (const auto& tc : cases) {
    Rig rig;
    EchoPeer peer;
    peer.silentAddresses = {"2"};
    rig.serial.SetPeer(&peer);
    rig.StartAsIfConfigured(true, 1, 0, 0);
    Console& c = *rig.console;
    c.core.ChangeScreen(static_cast<uint8_t>(tc.screenId));
    c.devices.At(kUnitA).AnswerHeard();
    if (tc.editActive)
      c.core.OpenEntry();
    else
      c.core.CloseEntry();
    if (tc.editActive)
      c.devices.At(kUnitA).HoldForEdit();
    else
      c.devices.At(kUnitA).ReleaseEditHold();
    c.core.HoldKeys();
    c.link.NotePollAnswered(6);  // unit A's operating status
    if (tc.editActive) {
      // The operator's command to unit A, as Enter sends it.
      CommandTarget target;
      target.screenId = static_cast<uint8_t>(tc.screenId);
      target.device = kUnitA;
      target.entry = c.core.EntryNumber();
      c.link.ExpectCommand(target, tc.screenId);
      c.link.StartFrame(kUnitA);
      c.link.AppendToFrame("UCF_6100\r");
      c.link.TransmitFrame();
    } else {
      c.link.SendRequest(6);
    }
    const std::string rowBefore = rig.screen.RowText(2);
    ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 5.0)) << tc.name;
    EXPECT_FALSE(c.core.KeyboardHeld()) << tc.name;
    EXPECT_FALSE(c.core.EditActive()) << tc.name;
    EXPECT_FALSE(c.devices.At(kUnitA).EditHold()) << tc.name;
    EXPECT_FALSE(c.link.ReplyTimedOut) << tc.name;
    EXPECT_EQ(c.link.ReplyTimer, 0) << tc.name;
    EXPECT_EQ(c.devices.At(kUnitA).NoCommunication(), tc.reported) << tc.name;
    if (tc.reported) {
      EXPECT_EQ(rig.Text(2, 37, 17), "No Communication ") << tc.name;
      EXPECT_EQ(c.core.HalfSecondTicks(), c.poll.TurnStartOf(kUnitB)) << tc.name;  // unit B's turn next
    } else {
      EXPECT_EQ(rig.screen.RowText(2), rowBefore) << tc.name;
    }
  }
}

// Characters arrive one by one, read as they come.
void Receive(Rig& rig, const std::string& text) {
  for (char ch : text) {
    rig.serial.InjectReceived(std::string(1, ch));
    rig.console->core.reception.Collect(rig.serial);
  }
}

TEST(MainLoopTest, ReplyTooLongForTheBufferIsDroppedWhole) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Core& core = rig.console->core;
  const std::string reply = ">1/PACOS_?\r\n]";
  Receive(rig, ">1/PACOS_" + std::string(200, 'x') + "\r\n]");
  EXPECT_FALSE(core.reception.Complete());
  EXPECT_TRUE(core.reception.Text().empty());
  EXPECT_EQ(core.reception.Text().size(), 0u);
  // The next reply is collected on its own.
  Receive(rig, reply);
  EXPECT_TRUE(core.reception.Complete());
  EXPECT_EQ(core.reception.Text(), reply);
}

TEST(MainLoopTest, ExcessAfterACompleteReplyIsDroppedAndTheReplyKept) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Core& core = rig.console->core;
  const std::string reply = ">1/PACOS_?\r\n]";
  Receive(rig, reply + std::string(300, 'y'));
  EXPECT_TRUE(core.reception.Complete());
  EXPECT_TRUE(core.reception.Text().starts_with(reply));
  EXPECT_EQ(core.reception.Text().size(), 175u);
  EXPECT_EQ(core.reception.Text().size(), 175u);
}

TEST(MainLoopTest, PartialReplySurvivesATimeOutButNotTheNextFrame) {
  Rig rig;
  EchoPeer peer;
  int answers = 0;
  peer.answer = [&](const EchoPeer::Frame&) {  // the first answer is cut short, then silence
    return std::string(answers++ == 0 ? ">1/ET_SW" : "");
  };
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  ASSERT_TRUE(rig.RunUntil([&] { return c.devices.At(kSwitchUnit).StatusText() == "No Communication "; }, 6.0));
  EXPECT_EQ(c.core.reception.Text(), ">1/ET_SW");
  // The next frame (unit A's identification) starts from an empty buffer:
  // the old fragment cannot become the head of its reply.
  const std::size_t framesBefore = peer.frames.size();
  ASSERT_TRUE(rig.RunUntil([&] { return peer.frames.size() > framesBefore; }, 15.0));
  EXPECT_EQ(c.core.reception.Text(), "");
  rig.serial.InjectReceived("]");
  c.core.reception.Collect(c.serial());
  EXPECT_EQ(c.core.reception.Text(), "]");
}

struct ReapplyCase {
  const char* name;
  int screenId;
  int selectedField;
  bool reapplied;
};

TEST(MainLoopTest, ReceivedBurstReappliesTheLineOnTerminalModeAndTheParityField) {
  const ReapplyCase cases[] = {
      {"comm/util, parity field", kCommUtilScreen, 2, true},
      {"terminal mode", kTerminalScreen, 0, true},
      {"comm/util, baud rate field", kCommUtilScreen, 1, false},
      {"status screen, third field", kStatusScreen, 2, false},
  };
  for (const auto& tc : cases) {
    Rig rig;
    rig.StartAsIfConfigured(true, 1, 1, 2);  // 4800, no parity
    Console& c = *rig.console;
    c.core.ChangeScreen(static_cast<uint8_t>(tc.screenId));
    c.screens.selection().MoveToField(c.screens.selection().SelectedDevice(), tc.selectedField);
    c.link.SendWithTurnAround("", 0, true);  // a request in flight; no frame goes out in this pass
    const LineSettings other{1200, kParityOdd, 7, 2};
    rig.serial.line = other;
    rig.serial.InjectReceived("x");
    c.core.MainLoopPass();
    const LineSettings expected = tc.reapplied ? LineSettings{4800, kParityNone, 8, 2} : other;
    EXPECT_EQ(rig.serial.line, expected) << tc.name;
    EXPECT_EQ(c.core.reception.Text(), "x") << tc.name;  // still collected
  }
}

// Off the polling screens nothing happens but the time base: the loop must
// block between half-second crossings rather than spin.
TEST(MainLoopTest, IdleLoopWaitsForEachHalfSecondAndTheCounterWraps) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  c.core.ChangeScreen(kFaultLogScreen);
  int passes = 0;
  while (Seconds(rig) < 65.2) {
    c.core.MainLoopPass();
    ++passes;
  }
  EXPECT_LT(passes, 2 * 130 + 10);
  EXPECT_EQ(c.core.HalfSecondTicks(), static_cast<int8_t>(130));  // wrapped past 127
  EXPECT_LT(c.core.HalfSecondTicks(), 0);
  EXPECT_EQ(rig.screen.CursorShown(), (c.core.HalfSecondTicks() & 1) != 0);
}

// Back on a polling screen after the counter wrapped negative, unit A's due
// turn starts only when the counter has climbed to its slot start.
TEST(MainLoopTest, NegativeCounterDelaysTheDueTurnUntilItsSlotStart) {
  Rig rig;
  EchoPeer peer;
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  c.devices.At(kSwitchUnit).EndTurn();
  c.devices.At(kUnitA).OpenTurn();
  c.core.MoveTimeBaseTo(-4);
  ASSERT_TRUE(rig.RunUntil([&] { return !peer.frames.empty(); }, 10.0));
  EXPECT_EQ(peer.Heard()[0], "2 ET_");
  EXPECT_NEAR(static_cast<double>(peer.frames[0].startNs) / 1e9, 6.0, 0.05);  // 12 steps
}

TEST(MainLoopTest, PreparationWaitsForTheStartOfASecond) {
  Rig rig;
  rig.clock.startOfDay.hundredths = 37;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  EXPECT_GE(Seconds(rig), 0.63);
  EXPECT_LE(rig.clock.Now().hundredths, 5);
  EXPECT_EQ(rig.console->core.HalfSecondTicks(), 0);
  EXPECT_EQ(rig.console->core.ScreenId(), kStatusScreen);
}

// A long fault log must not make the console miss the start of a second it
// was about to reach and wait a whole second more.
TEST(MainLoopTest, LoadingTheLogNeverAddsAWaitForTheNextSecond) {
  const struct { int hundredthsBefore; int64_t loadMs; bool passed; } cases[] = {
      {3, 0, false},    // at the start already, nothing loaded: no wait either way
      {3, 40, true},    // the load ran past the start: go on at once
      {37, 0, false},   // the start is 0.63 s ahead: wait for it
      {37, 600, false},
      {37, 700, true},  // the load ran past it
      {95, 40, false},
      {95, 60, true},
  };
  for (const auto& k : cases)
    EXPECT_EQ(StartOfSecondPassed(k.hundredthsBefore, k.loadMs * 1'000'000), k.passed)
        << k.hundredthsBefore << " " << k.loadMs;
}

TEST(MainLoopTest, ExitSequenceClosesThePortRestoresTheModeAndSavesTheFaultLog) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.keyboard.PressExtended(scan::F7, 0);
  rig.RunFor(1.0);
  ASSERT_TRUE(c.core.ExitRequested());
  EXPECT_FALSE(c.core.MainLoopPass());
  c.core.ExitSequence();
  EXPECT_FALSE(rig.serial.open);
  EXPECT_EQ(rig.screen.GetVideoConfig().mode, 3);
  EXPECT_TRUE(std::filesystem::exists(rig.dir.path() / "trv_lk.flt"));
}

// A terminal that hangs up (or a termination signal) must not leave the
// console polling with no screen: it ends as F7 does, writing the fault log.
TEST(MainLoopTest, HungUpTerminalEndsTheLoopAsF7Does) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.RunFor(2.0);
  ASSERT_FALSE(c.core.ExitRequested());
  rig.keyboard.gone = true;
  EXPECT_FALSE(c.core.MainLoopPass());
  EXPECT_TRUE(c.core.ExitRequested());
}

}  // namespace
}  // namespace trv::testing

namespace trv::testing {
namespace {

// The loop sleeps over crossings at which nothing is due; the time base
// counts them when it looks at the clock again. A clock set by hours is not
// time that passed: it counts as the one crossing seen.
TEST(MainLoopTest, TimeBaseCountsTheCrossingsItSleptOver) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Core& core = rig.console->core;
  core.MoveTimeBaseTo(0);
  core.StepTimeBase();
  EXPECT_EQ(core.HalfSecondTicks(), 0);
  rig.clock.Advance(3'000'000'000);  // six crossings
  core.StepTimeBase();
  EXPECT_EQ(core.HalfSecondTicks(), 6);
  rig.clock.Advance(5LL * 3600 * 1'000'000'000 + 500'000'000);  // the clock set on
  core.StepTimeBase();
  EXPECT_EQ(core.HalfSecondTicks(), 7);
}

}  // namespace
}  // namespace trv::testing

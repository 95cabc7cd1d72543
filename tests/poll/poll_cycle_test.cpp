// Whole poll cycles: which frames go to which device, in which order and
// when, on the three polling screens in both configurations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/echo_peer.h"
#include "support/rig.h"

namespace trv::testing {
namespace {

using Frames = std::vector<std::string>;

// A rig with the scripted peer on the line, started as after start-up.
struct PolledRig {
  Rig rig;
  EchoPeer peer;
  PolledRig(bool redundant, int userAddress, int baudIndex) {
    rig.serial.SetPeer(&peer);
    peer.switchAddress = std::to_string(userAddress);
    rig.StartAsIfConfigured(redundant, userAddress, baudIndex, 0);
  }
  Console& c() { return *rig.console; }
  // When the first frame "address mnemonic" began, in seconds.
  double FirstFrameAt(const std::string& heard) const {
    const Frames f = peer.Heard();
    for (std::size_t i = 0; i < f.size(); ++i)
      if (f[i] == heard) return static_cast<double>(peer.frames[i].startNs) / 1e9;
    return -1;
  }
  void ShowScreen(int scan) {
    rig.keyboard.PressExtended(scan, rig.clock.MonotonicNs());
    rig.console->core.MainLoopPass();
  }
};

const Frames kSwitchFirstStatusTurn = {"1 ET_", "1 PACOS_", "1 PACMS_", "1 LM_", "1 PACFS_"};
const Frames kSwitchStatusTurn = {"1 PACOS_", "1 PACMS_", "1 PACFS_"};

// The first n frames heard (all of them if fewer).
Frames FirstOf(const Frames& all, std::size_t n) {
  return Frames(all.begin(), all.begin() + static_cast<long>(std::min(n, all.size())));
}

Frames Join(std::initializer_list<Frames> parts) {
  Frames out;
  for (const Frames& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Frames UnitStatusTurn(const std::string& a, bool withOnceRequests) {
  if (withOnceRequests) return {a + " PACOS_", a + " PACMS_", a + " LM_", a + " PGM_", a + " PACFS_"};
  return {a + " PACOS_", a + " PACMS_", a + " PACFS_"};
}

// Redundant system at 9600 baud: the cycle is 24 half-seconds, unit A's
// turn starts at 8 (4 s), unit B's at 16 (8 s).
TEST(PollCycleTest, StatusScreenRedundantAllAnswering) {
  PolledRig p(true, 1, 0);
  p.rig.RunFor(23.9);  // two whole cycles
  EXPECT_EQ(p.peer.Heard(), Join({kSwitchFirstStatusTurn, {"2 ET_"}, {"3 ET_"}, kSwitchStatusTurn,
                                  UnitStatusTurn("2", true), UnitStatusTurn("3", true)}));
  EXPECT_NEAR(p.FirstFrameAt("2 ET_"), 4.0, 0.05);
  EXPECT_NEAR(p.FirstFrameAt("3 ET_"), 8.0, 0.05);
  EXPECT_NEAR(p.FirstFrameAt("1 PACOS_"), 0.05, 0.05);
  EXPECT_NEAR(p.FirstFrameAt("2 PACOS_"), 16.0, 0.05);
  // The third cycle has the steady sequences: "LM_" and "PGM_" went once.
  p.rig.RunFor(12.0);
  const Frames heard = p.peer.Heard();
  ASSERT_GE(heard.size(), 29u);
  EXPECT_EQ(Frames(heard.begin() + 20, heard.begin() + 29), Join({kSwitchStatusTurn, UnitStatusTurn("2", false), UnitStatusTurn("3", false)}));
}

TEST(PollCycleTest, StatusScreenSilentUnitGetsOneIdentificationPerCycle) {
  PolledRig p(true, 1, 0);
  p.peer.silentAddresses = {"2"};
  p.rig.RunFor(23.9);
  // The time-out of unit A ends its turn early, so the cycles are shorter.
  EXPECT_EQ(FirstOf(p.peer.Heard(), 16), Join({kSwitchFirstStatusTurn, {"2 ET_", "3 ET_"}, kSwitchStatusTurn,
                                  {"2 ET_"}, UnitStatusTurn("3", true)}));
  // Unit A's time-out (36 ticks, about 2 s) moves the cycle on to unit B.
  EXPECT_NEAR(p.FirstFrameAt("3 ET_"), 4.0 + 36 / 18.2065, 0.1);
  Console& c = p.c();
  EXPECT_TRUE(c.devices.At(kUnitA).NoCommunication());
  EXPECT_EQ(c.devices.At(kUnitA).StatusText().str(), "No Communication ");
  EXPECT_EQ(p.rig.Text(2, 37, 17), "No Communication ");
  EXPECT_EQ(p.rig.screen.ColourAt(2, 37), c.colours.FaultColour);
}

TEST(PollCycleTest, StatusScreenSilentSwitchUnitHoldsTheUnitsToTheNextCycle) {
  PolledRig p(true, 1, 0);
  p.peer.silentAddresses = {"1"};
  p.rig.RunFor(23.9);
  // The first identification leaves the switch unit's turn open but lets
  // unit A follow; afterwards each cycle's identification ends the turn.
  EXPECT_EQ(FirstOf(p.peer.Heard(), 14), Frames({"1 ET_", "2 ET_", "3 ET_", "1 ET_", "2 PACOS_", "2 PACMS_", "2 LM_",
                                    "2 PGM_", "2 PACFS_", "3 PACOS_", "3 PACMS_", "3 LM_", "3 PGM_",
                                    "3 PACFS_"}));
  // The long time-out (72 ticks) of the switch unit moves straight to unit A.
  EXPECT_NEAR(p.FirstFrameAt("2 ET_"), 72 / 18.2065, 0.1);
  EXPECT_EQ(p.rig.Text(2, 7, 17), "No Communication ");
}

struct DuplicateCase {
  const char* name;
  const char* addresses[3];
  Frames statusCycle;  // the second cycle on the status screen
  bool duplicateShown[2];
  Frames preselectCycle;  // the first cycle on the pre-select screen
};

TEST(PollCycleTest, DuplicateAddressesAreNotPolledOnTheStatusScreenOnly) {
  const DuplicateCase cases[] = {
      {"both units at 2", {"1", "2", "2"}, kSwitchStatusTurn, {true, true}, {"2 ET_", "2 ET_"}},
      {"unit A at the switch unit's address", {"1", "1", "3"},
       Join({kSwitchStatusTurn, UnitStatusTurn("3", true)}), {true, false}, {"1 ET_", "3 SEL_"}},
  };
  for (const auto& tc : cases) {
    PolledRig p(true, 1, 0);
    Console& c = p.c();
    for (int d = 0; d < 3; ++d) c.screens.CommUtil(d, 0).value = tc.addresses[d];
    p.rig.RunFor(12.0);
    const std::size_t firstCycle = p.peer.frames.size();
    p.rig.RunFor(11.9);
    const Frames heard = p.peer.Heard();
    EXPECT_EQ(Frames(heard.begin() + static_cast<long>(firstCycle), heard.end()), tc.statusCycle) << tc.name;
    EXPECT_EQ(p.rig.Text(2, 37, 17) == "Duplicate Address", tc.duplicateShown[0]) << tc.name;
    EXPECT_EQ(p.rig.Text(2, 63, 17) == "Duplicate Address", tc.duplicateShown[1]) << tc.name;
    if (tc.duplicateShown[0]) {
      EXPECT_EQ(p.rig.screen.ColourAt(2, 37), c.colours.FaultColour);
    }

    // The pre-select screen polls them normally. (One turn each: the next
    // cycle begins 7.5 to 8 s after the key, as the key falls between two
    // half-second crossings.)
    p.ShowScreen(scan::F2);
    p.peer.frames.clear();
    p.rig.RunFor(7.0);
    EXPECT_EQ(p.peer.Heard(), tc.preselectCycle) << tc.name;
  }
}

// The pre-select screen skips the switch unit: a cycle is unit A's turn at
// once, unit B's 8 half-seconds later, and the end 8 more on.
TEST(PollCycleTest, PreselectScreenSendsOneRequestPerUnitPerCycle) {
  PolledRig p(true, 1, 0);
  p.ShowScreen(scan::F2);
  p.rig.RunFor(15.9);
  EXPECT_EQ(p.peer.Heard(), Frames({"2 ET_", "3 ET_", "2 SEL_", "3 SEL_"}));
  EXPECT_NEAR(p.FirstFrameAt("2 ET_"), 0.0, 0.05);
  EXPECT_NEAR(p.FirstFrameAt("3 ET_"), 4.0, 0.05);
  EXPECT_NEAR(p.FirstFrameAt("2 SEL_"), 8.0, 0.05);
  EXPECT_NEAR(p.FirstFrameAt("3 SEL_"), 12.0, 0.05);
}

TEST(PollCycleTest, PreselectScreenSilentUnitGetsOnlyIdentifications) {
  PolledRig p(true, 1, 0);
  p.peer.silentAddresses = {"3"};
  p.ShowScreen(scan::F2);
  p.rig.RunFor(20.0);
  EXPECT_EQ(FirstOf(p.peer.Heard(), 6), Frames({"2 ET_", "3 ET_", "2 SEL_", "3 ET_", "2 SEL_", "3 ET_"}));
}

TEST(PollCycleTest, CommUtilScreenRedundantAllAnswering) {
  PolledRig p(true, 1, 0);
  p.ShowScreen(scan::F3);
  p.rig.RunFor(23.9);
  const Frames unitA = {"2 AS_", "2 BR_", "2 PS_", "2 LM_", "2 RFJ_", "2 RSW_", "2 LFE_", "2 LPE_", "2 XFE_"};
  const Frames unitB = {"3 AS_", "3 BR_", "3 PS_", "3 LM_", "3 RFJ_", "3 RSW_", "3 LFE_", "3 LPE_", "3 XFE_"};
  EXPECT_EQ(p.peer.Heard(), Join({{"1 ET_", "1 ASR_", "1 BR_", "1 PS_", "1 LM_", "2 ET_", "3 ET_"},
                                  {"1 ASR_", "1 BR_", "1 PS_", "1 LM_"}, unitA, unitB}));
}

// A silent switch unit on the comm/util screen: "No Communication " at row
// 2, column 7 in the fault colour, and the cycle goes straight to unit A.
TEST(PollCycleTest, CommUtilScreenTimeOutOfTheSwitchUnitMovesOnToUnitA) {
  PolledRig p(true, 1, 0);
  p.ShowScreen(scan::F3);
  p.peer.silentAddresses = {"1"};
  p.rig.RunFor(6.0);
  const double timedOutAt = 72 / 18.2065;
  ASSERT_GE(p.peer.frames.size(), 2u);
  EXPECT_EQ(p.peer.Heard()[0], "1 ET_");
  EXPECT_EQ(p.peer.Heard()[1], "2 ET_");
  EXPECT_NEAR(p.FirstFrameAt("2 ET_"), timedOutAt, 0.1);
  EXPECT_EQ(p.rig.Text(2, 7, 17), "No Communication ");
  for (int col = 7; col < 7 + 16; ++col) EXPECT_EQ(p.rig.screen.ColourAt(2, col), p.c().colours.FaultColour);
  EXPECT_EQ(p.c().core.StatusTextColumn(), 7);
  EXPECT_EQ(p.c().core.StatusTextRow(), 2);
}

struct SlotCase {
  int baudIndex;
  double unitAAt, unitBAt, cycleAt;  // seconds
};

TEST(PollCycleTest, SlotStartsFollowTheBaudRate) {
  const SlotCase cases[] = {
      {0, 4.0, 8.0, 12.0},   // 9600
      {6, 4.0, 8.0, 12.0},   // 19200 counts with the fast rates here
      {4, 6.0, 12.0, 18.0},  // 600
      {5, 6.0, 12.0, 18.0},  // 300
  };
  for (const auto& tc : cases) {
    PolledRig p(true, 1, tc.baudIndex);
    p.rig.RunFor(tc.cycleAt + 1.5);
    EXPECT_NEAR(p.FirstFrameAt("2 ET_"), tc.unitAAt, 0.05) << "baud index " << tc.baudIndex;
    EXPECT_NEAR(p.FirstFrameAt("3 ET_"), tc.unitBAt, 0.05) << "baud index " << tc.baudIndex;
    // The second cycle begins at the cycle end.
    const Frames heard = p.peer.Heard();
    std::size_t i = 0;
    while (i < heard.size() && heard[i] != "3 ET_") ++i;
    ASSERT_LT(i + 1, heard.size());
    EXPECT_NEAR(static_cast<double>(p.peer.frames[i + 1].startNs) / 1e9, tc.cycleAt, 0.05)
        << "baud index " << tc.baudIndex;
    EXPECT_EQ(heard[i + 1], "1 PACOS_");
  }
}

// The single terminal: the cycle jumps to unit A's threshold, idles until
// unit B's, jumps to the cycle end minus one: 4.5 s per cycle at 9600.
TEST(PollCycleTest, SingleConfigurationPollsOnlyTheTerminalFromUnitAsThreshold) {
  PolledRig p(false, 5, 0);
  p.rig.RunFor(0.01);
  EXPECT_EQ(p.rig.Text(24, 35, 9), "*Polling*");
  p.rig.RunFor(13.4);
  const Frames heard = p.peer.Heard();
  EXPECT_EQ(heard, Join({{"5 ET_"}, UnitStatusTurn("5", true), UnitStatusTurn("5", false)}));
  ASSERT_EQ(heard.size(), 9u);
  EXPECT_NEAR(static_cast<double>(p.peer.frames[0].startNs) / 1e9, 0.0, 0.01);
  EXPECT_NEAR(static_cast<double>(p.peer.frames[1].startNs) / 1e9, 4.5, 0.01);
  EXPECT_NEAR(static_cast<double>(p.peer.frames[6].startNs) / 1e9, 9.0, 0.01);
  // Idle after the turn: the marker is gone.
  EXPECT_EQ(p.rig.Text(24, 35, 9), "         ");
}

TEST(PollCycleTest, TurnMarkerFollowsThePolledDevice) {
  PolledRig p(true, 1, 0);
  p.rig.RunFor(1.0);
  EXPECT_EQ(p.rig.Text(24, 9, 9), "*Polling*");
  EXPECT_EQ(p.rig.Text(24, 35, 9), "         ");
  p.rig.RunFor(8.0);  // unit B's turn
  EXPECT_EQ(p.rig.Text(24, 9, 9), "         ");
  EXPECT_EQ(p.rig.Text(24, 35, 9), "         ");
  EXPECT_EQ(p.rig.Text(24, 61, 9), "*Polling*");
}

// While an entry is open nothing is polled; afterwards each sequence goes
// on at the step where it stood.
TEST(PollCycleTest, OpenEntryStopsPollingUntilItEnds) {
  PolledRig p(true, 1, 0);
  p.rig.RunFor(12.0);
  const std::size_t before = p.peer.frames.size();
  Console& c = p.c();
  c.core.OpenEntry();
  p.rig.RunFor(30.0);
  EXPECT_EQ(p.peer.frames.size(), before);
  c.core.EndFieldEdit();
  p.rig.RunFor(1.0);
  ASSERT_GT(p.peer.frames.size(), before);
  EXPECT_EQ(p.peer.Heard()[before], "1 PACOS_");
}

TEST(PollCycleTest, FaultRecheckSkipsASilentSwitchUnit) {
  PolledRig p(true, 1, 0);
  p.peer.silentAddresses = {"1"};
  p.rig.RunFor(12.0);
  ASSERT_TRUE(p.rig.RunUntil([&] { return !p.c().link.RequestOutstanding(); }, 5.0));
  p.peer.frames.clear();
  p.c().poll.RecheckFaults();
  p.rig.RunFor(0.5);
  ASSERT_GE(p.peer.frames.size(), 2u);
  EXPECT_EQ(p.peer.Heard()[0], "3 PACFS_");
  EXPECT_EQ(p.peer.Heard()[1], "2 PACFS_");
  EXPECT_FALSE(p.c().poll.FaultRecheckPending());
  EXPECT_EQ(p.c().poll.FaultRecheckStep(), 0);
}

TEST(PollCycleTest, StatusRefreshWaitsForTwoStepsOfTheTimeBase) {
  PolledRig p(true, 1, 0);
  p.rig.RunFor(12.2);  // the switch unit's turn is under way
  Console& c = p.c();
  ASSERT_TRUE(p.rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 1.0));
  p.peer.frames.clear();
  c.poll.RefreshStatusOf(2);
  const double askedAt = static_cast<double>(p.rig.clock.MonotonicNs()) / 1e9;
  p.rig.RunFor(1.5);
  ASSERT_FALSE(p.peer.frames.empty());
  EXPECT_EQ(p.peer.Heard()[0], "3 PACOS_");
  const double waited = static_cast<double>(p.peer.frames[0].endNs) / 1e9 - askedAt;
  EXPECT_GT(waited, 0.5);
  EXPECT_LT(waited, 1.05);
  EXPECT_EQ(c.poll.StatusRefreshPending(), 0);
}

// In polling the loop does not wake at every crossing: between a device's
// turn and the next threshold of the cycle it sleeps over the crossings at
// which nothing is due (the poll cycle tests show the turns keep their time).
TEST(PollCycleTest, PollingSleepsOverCrossingsWithNothingDue) {
  PolledRig p(true, 1, 0);
  Rig& rig = p.rig;
  rig.RunFor(24.0);
  Core& core = rig.console->core;
  int longSleeps = 0;
  const int64_t end = rig.clock.MonotonicNs() + 12'000'000'000;
  while (rig.clock.MonotonicNs() < end) {
    const int64_t before = rig.clock.MonotonicNs();
    core.MainLoopPass();
    if (rig.clock.MonotonicNs() - before > 1'000'000'000) ++longSleeps;
  }
  EXPECT_GE(longSleeps, 2);
}

}  // namespace
}  // namespace trv::testing

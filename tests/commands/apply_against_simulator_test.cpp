// Commands from edited fields through the running main loop, answered by
// the in-process equipment simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

// Types keys at a console joined to a virtual peer, then checks the outcome in the requests the
// peer received, the simulator's own model and the console's screen or settings. The peer is
// attached before the rig starts, so the first polls already have something to answer them. The
// typing helpers only queue keys; the loop handles them while one of the waiting helpers runs.
// Each test waits for all three devices to answer before it edits a field.
struct SimulatedSystem {
  Rig rig;
  lk70sim::VirtualPeer peer;

  SimulatedSystem() {
    rig.serial.SetPeer(&peer);
    rig.StartAsIfConfigured(true, 1, 0, 0);
  }
  Console& c() { return *rig.console; }
  bool Idle() { return !c().core.KeyboardHeld() && !c().link.RequestOutstanding(); }
  // Runs until every device has answered and the line is free.
  void RunUntilAllAnswered() {
    ASSERT_TRUE(rig.RunUntil(
        [&] {
          const Devices& devices = c().devices;
          return !devices.At(0).NoCommunication() && !devices.At(1).NoCommunication() &&
                 !devices.At(2).NoCommunication() && Idle();
        },
        60.0));
  }
  void Type(const std::string& keys) { rig.keyboard.Type(keys, rig.clock.MonotonicNs()); }
  void Press(int scanCode) { rig.keyboard.PressExtended(scanCode, rig.clock.MonotonicNs()); }
  // Runs until every key is handled and the entry they opened has ended.
  void RunUntilEntryEnds() {
    // Both conditions are needed: the edit flag is still clear before the first key is handled,
    // and the key queue is already empty while the command waits for its reply.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.keyboard.Pending() == 0 && !c().core.EditActive(); }, 30.0));
  }
  bool Sent(int address, const std::string& request) {
    const auto r = peer.RequestsTo(address);
    return std::find(r.begin(), r.end(), request) != r.end();
  }
};

TEST(CommandsAgainstSimulator, NewUnitFrequencyIsAcknowledgedAndRfShowsOff) {
  SimulatedSystem sys;
  sys.RunUntilAllAnswered();
  sys.Type("\t6100.000\r");
  sys.RunUntilEntryEnds();

  EXPECT_TRUE(sys.Sent(2, "UCF_6100.000"));
  EXPECT_EQ(sys.peer.model().Unit('A')->unit.ucf, 6100.0);
  EXPECT_EQ(sys.rig.Text(7, 35, 8), "6100.000");
  EXPECT_EQ(sys.rig.Text(8, 35, 3), "OFF");
}

TEST(CommandsAgainstSimulator, SwitchUnitBaudRateMovesThePortAndPollingGoesOn) {
  SimulatedSystem sys;
  sys.Press(scan::F3);
  sys.RunUntilAllAnswered();
  // The blank typed below steps on from the value shown, so the polled 9600 must be there first;
  // one step then gives 19200.
  ASSERT_TRUE(sys.rig.RunUntil([&] { return sys.c().screens.CommUtil(0, 1).value.StartsWith("9600"); }, 30.0));
  ASSERT_TRUE(sys.rig.RunUntil([&] { return sys.Idle(); }, 10.0));
  sys.Press(scan::Home);
  sys.Press(scan::Down);  // the switch unit's "Baud Rate = "
  sys.Type(" \r");
  sys.RunUntilEntryEnds();

  EXPECT_TRUE(sys.Sent(1, "BR_19200"));
  EXPECT_EQ(sys.c().settings.BaudIndex(), 6);
  // Console port and simulated line must change together, or neither side could read the other
  // afterwards.
  EXPECT_EQ(sys.rig.serial.line.speed, 19200u);
  EXPECT_EQ(sys.peer.model().SwitchUnit()->line.speed, 19200u);

  // The devices go on answering at the new speed.
  const std::size_t framesBefore = sys.peer.frames().size();
  sys.rig.RunFor(20.0);
  EXPECT_GT(sys.peer.frames().size(), framesBefore + 5);
  EXPECT_FALSE(sys.c().devices.At(0).NoCommunication());
  EXPECT_FALSE(sys.c().devices.At(1).NoCommunication());
}

TEST(CommandsAgainstSimulator, LockedUnitRefusesAndTheOldValueComesBack) {
  SimulatedSystem sys;
  sys.peer.model().Unit('A')->locked = true;
  sys.RunUntilAllAnswered();
  ASSERT_TRUE(sys.rig.RunUntil([&] { return sys.c().devices.At(1).Locked() && sys.Idle(); }, 60.0));
  ASSERT_TRUE(sys.c().screens.Status(1, 1).value.StartsWith("ON"));

  std::vector<std::string> seen;
  // LOCK is on the screen only for a while, so the text is sampled whenever the clock asks its
  // wake sources; INT64_MAX asks for no wake-up of its own.
  sys.rig.clock.wakeSources.push_back([&] {
    seen.push_back(sys.rig.Text(8, 35, 4));
    return INT64_MAX;
  });
  sys.Type("\t");
  sys.Press(scan::Down);  // unit A's " RF = "
  sys.Type(" \r");        // ON -> OFF
  sys.RunUntilEntryEnds();
  // The hook refers to a local vector, so it goes as soon as the sampling is over.
  sys.rig.clock.wakeSources.pop_back();

  EXPECT_TRUE(sys.Sent(2, "RF_OFF"));
  EXPECT_NE(std::find(seen.begin(), seen.end(), "LOCK"), seen.end());
  EXPECT_EQ(sys.peer.model().Unit('A')->unit.rf, lk70sim::RfState::On);
  EXPECT_EQ(sys.c().screens.Status(1, 1).value.view(), "ON");
  // The trailing blank shows that nothing of a longer word, such as OFF, is left behind.
  EXPECT_EQ(sys.rig.Text(8, 35, 3), "ON ");
}

}  // namespace
}  // namespace trv::testing

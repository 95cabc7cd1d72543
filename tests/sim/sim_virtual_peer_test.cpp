// The console polling the simulated equipment in-process, under virtual time.
#include <gtest/gtest.h>

#include "console/console.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

TEST(SimVirtualPeer, ConsolePollsTheRedundantSystem) {
  Rig rig;
  lk70sim::VirtualPeer peer(lk70sim::Model::Redundant(6));
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(true, 6, 0, 0);
  rig.RunFor(20.0);
  Console& c = *rig.console;
  EXPECT_EQ(c.devices.At(0).StatusText().str(), lk70sim::kSwitchIdentification);
  EXPECT_EQ(c.devices.At(1).StatusText().str(), lk70sim::kUnitIdentification);
  EXPECT_EQ(c.screens.Status(1, 0).value.str(), "6123.500");
  EXPECT_EQ(c.screens.Status(0, 4).value.str(), "7");
  ASSERT_FALSE(peer.frames().empty());
  // Each request is answered before the next goes out: one at a time.
  for (const auto& f : peer.frames()) EXPECT_EQ(f.outcome, "answered") << f.frame;
}

TEST(SimVirtualPeer, SilentUnitIsReportedAndSpeedMismatchGoesUnanswered) {
  Rig rig;
  lk70sim::VirtualPeer peer(lk70sim::Model::Redundant(6));
  peer.Silent("B");
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(true, 6, 0, 0);
  rig.RunFor(30.0);
  EXPECT_EQ(rig.console->devices.At(2).StatusText().str().rfind("No Communication", 0), 0u);
  EXPECT_FALSE(peer.RequestsTo(8).empty());

  Rig slow;
  lk70sim::VirtualPeer other(lk70sim::Model::Redundant(6));
  slow.serial.SetPeer(&other);
  slow.StartAsIfConfigured(true, 6, 1, 0);  // the console at 4800, the equipment at 9600
  slow.RunFor(10.0);
  ASSERT_FALSE(other.frames().empty());
  for (const auto& f : other.frames()) EXPECT_EQ(f.outcome, "speed mismatch");
}

}  // namespace
}  // namespace trv::testing

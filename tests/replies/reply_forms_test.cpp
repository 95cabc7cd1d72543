// Forms of the line that real equipment and lines give, against the
// simulated equipment under virtual time: our frame heard back without its
// "<" before every reply, text between the payload's line and "]". The
// values keep coming (a change on the equipment reaches the screen) and no
// reply is refused.
#include <gtest/gtest.h>

#include <string>

#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

using lk70sim::Model;
using lk70sim::VirtualPeer;

TEST(ReplyForms, ValuesStayLiveUnderTheFormsOfRealLines) {
  struct Case {
    const char* name;
    void (*shape)(VirtualPeer&);
  };
  const Case cases[] = {
      {"frame echoed without its first character",
       [](VirtualPeer& p) {
         for (const char* d : {"S", "A", "B"}) p.SetMode(d, lk70sim::ReplyMode::EchoLost);
       }},
      {"text after the payload's line", [](VirtualPeer& p) { p.model().trailer = "SELF TEST OK"; }},
  };
  for (const Case& k : cases) {
    Rig rig;
    VirtualPeer peer(Model::Redundant(1));
    k.shape(peer);
    rig.serial.SetPeer(&peer);
    rig.StartAsIfConfigured(true, 1, 0, 0);
    Console& c = *rig.console;
    ASSERT_TRUE(rig.RunUntil(
        [&] {
          return !c.devices.At(0).NoCommunication() && !c.devices.At(1).NoCommunication() &&
                 !c.devices.At(2).NoCommunication();
        },
        60.0))
        << k.name;
    EXPECT_EQ(c.devices.At(kUnitA).StatusText().str(), "740 SW_2.10") << k.name;
    peer.model().Find("A")->unit.ucf = 6200.0;
    peer.model().Find("S")->sw.uplinkSwitch = 'B';
    ASSERT_TRUE(rig.RunUntil([&] { return c.screens.Status(kUnitA, 0).value == "6200.000"; }, 60.0)) << k.name;
    ASSERT_TRUE(rig.RunUntil([&] { return c.screens.Status(kSwitchUnit, 0).value == "B"; }, 60.0)) << k.name;
    for (int d = 0; d < 3; ++d) EXPECT_EQ(c.replies.RefusedReplies(d), 0u) << k.name << ", device " << d;
    EXPECT_TRUE(c.faults.FaultLog().empty()) << k.name;
  }
}

}  // namespace
}  // namespace trv::testing

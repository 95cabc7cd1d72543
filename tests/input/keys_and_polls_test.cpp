// Keys and commands in the running main loop, against the scripted far end.
#include <gtest/gtest.h>

#include "input/entry_rig.h"

namespace trv::testing {
namespace {

TEST(KeysAndPolls, KeysTypedDuringAPollAreHandledAfterItInOrder) {
  EntryRig rig;
  rig.Start(true);
  Core& core = rig.console->core;
  ASSERT_TRUE(rig.RunUntil([&] { return core.KeyboardHeld && rig.console->link.RequestOutstanding; }, 5.0));
  rig.Select(1, 0);  // unit A's UCF, no key involved
  rig.keyboard.Type("61", rig.clock.MonotonicNs());

  core.MainLoopPass();
  EXPECT_EQ(rig.keyboard.Pending(), 2u) << "no key is read while a poll is outstanding";
  EXPECT_FALSE(core.EditActive);

  ASSERT_TRUE(rig.RunUntil([&] { return rig.keyboard.Pending() == 0; }, 10.0));
  EXPECT_TRUE(core.EditActive);
  EXPECT_EQ(rig.console->screens.EditBuffer.view().substr(0, 2), "61");
}

TEST(KeysAndPolls, CommandIsAnsweredAndTheEntryEnds) {
  EntryRig rig;
  rig.Start(true);
  Core& core = rig.console->core;
  ASSERT_TRUE(rig.RunUntil([&] { return !core.KeyboardHeld && !rig.console->link.RequestOutstanding; }, 5.0));
  rig.Keys("\t");  // unit A's "UCF = "
  ASSERT_EQ(rig.console->screens.SelectedDevice, 1);
  rig.keyboard.Type("6123.456\r", rig.clock.MonotonicNs());

  ASSERT_TRUE(rig.RunUntil([&] { return rig.keyboard.Pending() == 0 && !core.EditActive; }, 10.0));

  bool sent = false;
  for (const auto& line : rig.peer.lines) sent = sent || line.text == "<2/UCF_6123.456";
  EXPECT_TRUE(sent);
  Screens& s = rig.console->screens;
  EXPECT_EQ(s.Status(1, 0).value.view(), "6123.456");
  EXPECT_EQ(rig.Text(7, 35, 8), "6123.456");
  EXPECT_EQ(rig.Text(8, 35, 3), "OFF");
  EXPECT_FALSE(core.DeviceEditHold[1]);
}

}  // namespace
}  // namespace trv::testing

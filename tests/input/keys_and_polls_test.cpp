// Keys and commands in the running main loop, against the scripted far end.
#include <gtest/gtest.h>

#include <string>

#include "input/entry_rig.h"

namespace trv::testing {
namespace {

// Typing starts an entry at once, while the poll is out; the Enter that
// sends its command waits for the poll's reply, and the poll's reply is not
// taken for the command's answer.
TEST(KeysAndPolls, AnEntryBegunDuringAPollSendsItsCommandAfterIt) {
  EntryRig rig;
  rig.Start(true);
  Core& core = rig.console->core;
  ASSERT_TRUE(rig.RunUntil([&] { return core.KeyboardHeld() && rig.console->link.RequestOutstanding(); }, 5.0));
  const std::size_t linesBefore = rig.peer.lines.size();
  rig.Select(1, 0);  // unit A's UCF, no key involved
  rig.keyboard.Type("61\r", rig.clock.MonotonicNs());

  ASSERT_TRUE(rig.RunUntil([&] { return core.EditActive(); }, 0.05));
  EXPECT_EQ(rig.console->screens.selection().EditBuffer().view().substr(0, 2), "61");
  EXPECT_EQ(rig.keyboard.Pending(), 1u) << "Enter waits for the poll";

  ASSERT_TRUE(rig.RunUntil([&] { return rig.keyboard.Pending() == 0; }, 10.0));
  ASSERT_GT(rig.peer.lines.size(), linesBefore);
  EXPECT_EQ(rig.peer.lines.back().text.substr(0, 9), "<2/UCF_61");
}

TEST(KeysAndPolls, CommandIsAnsweredAndTheEntryEnds) {
  EntryRig rig;
  rig.Start(true);
  Core& core = rig.console->core;
  ASSERT_TRUE(rig.RunUntil([&] { return !core.KeyboardHeld() && !rig.console->link.RequestOutstanding(); }, 5.0));
  rig.Keys("\t");  // unit A's "UCF = "
  ASSERT_EQ(rig.console->screens.selection().SelectedDevice(), 1);
  rig.keyboard.Type("6123.456\r", rig.clock.MonotonicNs());

  ASSERT_TRUE(rig.RunUntil([&] { return rig.keyboard.Pending() == 0 && !core.EditActive(); }, 10.0));

  bool sent = false;
  for (const auto& line : rig.peer.lines) sent = sent || line.text == "<2/UCF_6123.456";
  EXPECT_TRUE(sent);
  Screens& s = rig.console->screens;
  EXPECT_EQ(s.Status(1, 0).value.view(), "6123.456");
  EXPECT_EQ(rig.Text(7, 35, 8), "6123.456");
  EXPECT_EQ(rig.Text(8, 35, 3), "OFF");
  EXPECT_FALSE(rig.console->devices.At(1).EditHold());
}

// A stray key opens an entry and nobody comes back: two minutes without a
// key give it up as Esc would, and polling goes on. A key within the two
// minutes starts them again.
TEST(KeysAndPolls, EntryLeftUntouchedForTwoMinutesIsGivenUp) {
  EntryRig rig;
  rig.Start(true);
  Core& core = rig.console->core;
  ASSERT_TRUE(rig.RunUntil([&] { return !core.KeyboardHeld() && !rig.console->link.RequestOutstanding(); }, 5.0));
  rig.Keys("\t");  // unit A's "UCF = "
  const std::string before = rig.console->screens.Status(1, 0).value.str();
  rig.keyboard.Type("6", rig.clock.MonotonicNs());
  ASSERT_TRUE(rig.RunUntil([&] { return core.EditActive(); }, 5.0));
  rig.RunFor(100.0);
  ASSERT_TRUE(core.EditActive());
  rig.keyboard.Type("1", rig.clock.MonotonicNs());  // the operator is still there
  rig.RunFor(100.0);
  ASSERT_TRUE(core.EditActive()) << "a key restarts the two minutes";
  const std::size_t linesWhileOpen = rig.peer.lines.size();
  ASSERT_TRUE(rig.RunUntil([&] { return !core.EditActive(); }, 25.0));
  EXPECT_EQ(rig.console->screens.Status(1, 0).value.str(), before);
  EXPECT_EQ(rig.Text(7, 35, before.size()), before) << "the field shows its value again";
  rig.RunFor(5.0);
  EXPECT_GT(rig.peer.lines.size(), linesWhileOpen) << "polling resumed";
}

}  // namespace
}  // namespace trv::testing

// A fault log that cannot be saved while monitoring: polling goes on, the
// failure stays on every screen in the fault colour until a save succeeds,
// and only an end that still cannot save reports it with exit status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/files.h"
#include "support/rig.h"

namespace trv {
namespace {

using testing::Rig;

constexpr int kNoticeRow = 30;

void NewFault(Console& c) {
  c.link.RequestType = 4;
  c.poll.PollDevice = 0;
  c.replies.FaultFieldIndex = 11;
  c.faults.AddFaultRecord();
}

TEST(SaveFailure, MonitoringGoesOnWithTheFailureShownUntilASaveSucceeds) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.RunFor(2.0);
  rig.platform.failFileWritesAfterBytes = 0;  // the disk is full
  NewFault(c);
  const std::size_t framesBefore = rig.serial.sent.size();
  rig.RunFor(5.0);
  EXPECT_GT(rig.serial.sent.size(), framesBefore) << "polling must go on";
  EXPECT_EQ(rig.Text(kNoticeRow, 1, 74),
            "FAULT LOG NOT SAVED (kept, retried at each fault): No space left on device");
  EXPECT_EQ(rig.screen.ColourAt(kNoticeRow, 1), c.colours.FaultColour);

  // Another screen is drawn whole; the notice comes back with it.
  rig.keyboard.PressExtended(scan::F5, 0);
  rig.RunFor(1.0);
  EXPECT_EQ(rig.Text(kNoticeRow, 1, 19), "FAULT LOG NOT SAVED");
  rig.keyboard.PressExtended(scan::F1, 0);
  rig.RunFor(1.0);
  EXPECT_EQ(rig.Text(kNoticeRow, 1, 19), "FAULT LOG NOT SAVED");

  rig.platform.failFileWritesAfterBytes = -1;
  NewFault(c);  // the next record's save writes both
  rig.RunFor(1.0);
  EXPECT_EQ(rig.Text(kNoticeRow, 1, 80), std::string(80, ' '));
  const std::string saved = testing::ReadFile(rig.dir.path() / "trv_lk.flt");
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 2);
}

TEST(SaveFailure, AnEndThatStillCannotSaveExitsOneWithTheReason) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.platform.failFileWritesAfterBytes = 0;
  NewFault(c);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(c.core.ExitSequence(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR: Cannot close TRV_LK70.FLT: " + (rig.dir.path() / "trv_lk.flt").string() +
                ": No space left on device\n");
  EXPECT_EQ(rig.screen.GetVideoConfig().mode, 3) << "the terminal is restored first";
}

TEST(SaveFailure, AnEndThatCanSaveAgainExitsZero) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.platform.failFileWritesAfterBytes = 0;
  NewFault(c);
  rig.platform.failFileWritesAfterBytes = -1;
  EXPECT_EQ(c.core.ExitSequence(), 0);
  EXPECT_EQ(c.faults.FaultLog.size(), 1u);
  EXPECT_FALSE(testing::ReadFile(rig.dir.path() / "trv_lk.flt").empty());
}

}  // namespace
}  // namespace trv

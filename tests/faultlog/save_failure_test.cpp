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

void NewFault(Console& c) { c.faults.AddFaultRecord(DeviceAt(0), 11); }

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
                ": No space left on device\n"
                "ERROR: 1 fault records are not in trv_lk.flt; they follow, one per line:\n"
                "03/05/96\t14:07:00\tQBX\tXVB:  Input Power Unit B\n");
  EXPECT_EQ(rig.screen.GetVideoConfig().mode, 3) << "the terminal is restored first";
}

// Passes until the loop ends (true) or the time is up.
bool EndsWithin(Rig& rig, double seconds) {
  rig.runEndNs = rig.clock.MonotonicNs() + static_cast<int64_t>(seconds * 1e9);
  bool ended = false;
  while (!ended && rig.clock.MonotonicNs() < rig.runEndNs) ended = !rig.console->core.MainLoopPass();
  rig.runEndNs = INT64_MAX;
  return ended;
}

// The records that found the disk full, as the file would hold them.
std::string Lines(Console& c, std::size_t count) {
  std::string lines;
  for (std::size_t i = c.faults.FaultLog().size() - count; i < c.faults.FaultLog().size(); ++i)
    lines += std::string(c.faults.FaultLog().LineAt(i)) + "\n";
  return lines;
}

// F7 with records not on disk: the console goes on and says how many and
// why; only F7 again within 5 s ends it, after the records have gone to
// standard error.
TEST(SaveFailure, F7WithRecordsNotOnDiskEndsOnlyWhenPressedAgain) {
  Rig rig;
  testing::WriteFile(rig.dir.path() / "trv_lk.flt", "03/05/96\t13:00:00\tQBX\tsaved earlier\r\n");
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.RunFor(1.0);
  rig.platform.failFileWritesAfterBytes = 0;  // the disk is full
  for (int i = 0; i < 3; ++i) NewFault(c);
  rig.keyboard.PressExtended(scan::F7, rig.clock.MonotonicNs());
  EXPECT_FALSE(EndsWithin(rig, 1.0));
  EXPECT_EQ(rig.Text(kNoticeRow, 1, 72), "3 RECORDS NOT SAVED (No space left on device); F7 within 5 s ends anyway");
  const std::size_t framesBefore = rig.serial.sent.size();
  // Later than 5 s: asked again, not ended.
  rig.keyboard.PressExtended(scan::F7, rig.clock.MonotonicNs() + 5'500'000'000);
  EXPECT_FALSE(EndsWithin(rig, 6.0));
  EXPECT_GT(rig.serial.sent.size(), framesBefore) << "polling goes on";
  EXPECT_EQ(rig.Text(kNoticeRow, 1, 19), "3 RECORDS NOT SAVED");
  rig.keyboard.PressExtended(scan::F7, rig.clock.MonotonicNs() + 1'000'000'000);
  EXPECT_TRUE(EndsWithin(rig, 2.0));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(c.core.ExitSequence(), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("3 fault records are not in trv_lk.flt"), std::string::npos) << err;
  EXPECT_NE(err.find(Lines(c, 3)), std::string::npos) << err;
  EXPECT_EQ(err.find("saved earlier"), std::string::npos) << "only the records not on disk";
}

// The disk has room again by the second F7: the save succeeds and the
// console ends with status 0.
TEST(SaveFailure, F7AfterTheDiskRecoversSavesAndEnds) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.platform.failFileWritesAfterBytes = 0;
  NewFault(c);
  rig.keyboard.PressExtended(scan::F7, rig.clock.MonotonicNs());
  EXPECT_FALSE(EndsWithin(rig, 0.5));
  rig.platform.failFileWritesAfterBytes = -1;
  rig.keyboard.PressExtended(scan::F7, rig.clock.MonotonicNs());
  EXPECT_TRUE(EndsWithin(rig, 0.5));
  EXPECT_EQ(c.core.ExitSequence(), 0);
  EXPECT_NE(testing::ReadFile(rig.dir.path() / "trv_lk.flt").find("XVB:"), std::string::npos);
}

// An end from outside (a closed terminal here; a signal is the same path)
// is not refused: the records go to standard error and the status is 1.
TEST(SaveFailure, AnEndFromOutsideWritesTheRecordsToStandardError) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.platform.failFileWritesAfterBytes = 0;
  NewFault(c);
  NewFault(c);
  rig.keyboard.gone = true;
  EXPECT_TRUE(EndsWithin(rig, 0.5));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(c.core.ExitSequence(), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("2 fault records are not in trv_lk.flt; they follow, one per line:\n" + Lines(c, 2)),
            std::string::npos)
      << err;
}

TEST(SaveFailure, AnEndThatCanSaveAgainExitsZero) {
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  rig.platform.failFileWritesAfterBytes = 0;
  NewFault(c);
  rig.platform.failFileWritesAfterBytes = -1;
  EXPECT_EQ(c.core.ExitSequence(), 0);
  EXPECT_EQ(c.faults.FaultLog().size(), 1u);
  EXPECT_FALSE(testing::ReadFile(rig.dir.path() / "trv_lk.flt").empty());
}

}  // namespace
}  // namespace trv

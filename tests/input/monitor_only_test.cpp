// A console that only watches: keys that would change the equipment or the
// records are refused with a notice on row 30; the others work as usual.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "input/entry_rig.h"

namespace trv::testing {
namespace {

constexpr const char* kNotice = "MONITOR ONLY";

// A started console with something to lose: two fault records and a text in macro 1. A refused key
// must leave both as they are, which the tests check by count and by text.
struct WatchingRig : EntryRig {
  WatchingRig() {
    Start(true);
    // The flag is set after Start, so start-up runs as on an ordinary console and only the keys
    // pressed later meet the refusal.
    console->input.MonitorOnly = true;
    for (int i = 1; i <= 2; ++i) {
      FaultRecord r;
      r.date = "03/05/96";
      r.time = "14:07:09";
      r.equipment = "Unit A";
      r.faultText.Format("fault %d", i);
      console->faults.FaultLog.push_back(r);
    }
    console->faults.CurrentFault = console->faults.FaultLog.size();
    console->terminal.KeyMacro[1] = "PACFS_";
  }
  // The notice is twelve characters long and must begin in column 1 of the row.
  bool NoticeShown() const { return Text(30, 1, 12) == kNotice; }
};

TEST(MonitorOnly, KeysThatWouldChangeTheEquipmentOrTheRecordsAreRefused) {
  const struct {
    const char* what;
    // Each function goes to the right screen and then carries the action through, with Enter where
    // one is needed. A key that slipped past the refusal would therefore have its full effect and
    // be caught below.
    std::function<void(WatchingRig&)> keys;
  } cases[] = {
      {"a typed address", [](WatchingRig& r) { r.Show(kCommUtilScreen); r.Select(1, 0); r.Keys("5\r"); }},
      {"a stepped value", [](WatchingRig& r) { r.Show(kCommUtilScreen); r.Select(1, 1); r.Keys(" \r"); }},
      {"Acquire Comm?", [](WatchingRig& r) { r.Show(kCommUtilScreen); r.Select(0, 3); r.Keys(" \r"); }},
      {"a terminal line", [](WatchingRig& r) { r.Press(scan::F4); r.Keys("PACFS_\r"); }},
      {"a macro", [](WatchingRig& r) { r.Press(scan::F4); r.Press(scan::Alt1); }},
      {"Alt+B", [](WatchingRig& r) { r.Press(scan::F4); r.Press(scan::AltB); r.Keys("\r"); }},
      {"Alt+P", [](WatchingRig& r) { r.Press(scan::F4); r.Press(scan::AltP); r.Keys("\r"); }},
      {"F8", [](WatchingRig& r) { r.Press(scan::F5); r.Press(scan::F8); }},
      {"F9", [](WatchingRig& r) { r.Press(scan::F5); r.Press(scan::F9); }},
      {"a macro edited", [](WatchingRig& r) { r.Press(scan::F4); r.Press(scan::AltK); r.Keys("X\b\r"); }},
      {"macros reset and saved", [](WatchingRig& r) { r.Press(scan::F4); r.Press(scan::AltK); r.Press(scan::AltC); r.Press(scan::AltS); }},
  };
  for (const auto& k : cases) {
    // A new rig for each case keeps the notice or a change left by one case from deciding the
    // next.
    WatchingRig rig;
    k.keys(rig);
    Console& c = *rig.console;
    EXPECT_TRUE(rig.serial.sent.empty()) << k.what << " sent " << rig.LastSent();
    EXPECT_FALSE(c.core.EditActive) << k.what;
    EXPECT_FALSE(c.input.BaudChoiceOpen || c.input.ParityChoiceOpen) << k.what;
    EXPECT_EQ(c.faults.FaultLog.size(), 2u) << k.what;
    // In the macro editing case "X" is typed and erased again before Enter, and the text must
    // still be the one set by the rig.
    EXPECT_EQ(c.terminal.KeyMacro[1].view(), "PACFS_") << k.what;
    // Alt+S on the macro screen must not create the key file either.
    EXPECT_FALSE(std::filesystem::exists(rig.dir.path() / "trv_lk.key")) << k.what;
    EXPECT_TRUE(rig.NoticeShown()) << k.what << ": row 30 reads " << rig.Text(30, 1, 79);
  }
}

TEST(MonitorOnly, ScreensFieldMovesAndF6StillWorkAndTheNoticeGoes) {
  WatchingRig rig;
  Console& c = *rig.console;
  rig.Show(kCommUtilScreen);
  // On this screen a space would step a value, so it is refused and raises the notice that the
  // Down key must then remove.
  rig.Keys(" ");
  ASSERT_TRUE(rig.NoticeShown());
  rig.Press(scan::Down);
  EXPECT_EQ(c.screens.SelectedField, 1);
  EXPECT_FALSE(rig.NoticeShown()) << "a key that acts takes the notice away";
  rig.Press(scan::F1);
  EXPECT_EQ(c.core.ScreenId, kStatusScreen);
  // Cleared first, so that the flag seen afterwards was set by F6 and not by an earlier key.
  c.poll.FaultRecheckPending = false;
  rig.Press(scan::F6);
  EXPECT_TRUE(c.poll.FaultRecheckPending);
  rig.Press(scan::F5);
  rig.Press(scan::Up);
  EXPECT_EQ(c.core.ScreenId, kFaultLogScreen);
  rig.Press(scan::F7);
  EXPECT_TRUE(c.core.ExitRequested);
}

}  // namespace
}  // namespace trv::testing

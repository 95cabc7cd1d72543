// A console that only watches: keys that would change the equipment or the
// records are refused with a notice on row 30; the others work as usual;
// "MONITOR ONLY" stands on every screen where no screen draws.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "input/entry_rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

// The same twelve characters serve as the passing notice on row 30 and as the standing mark on row
// 1; kMarkLength below has to match their length.
constexpr const char* kNotice = "MONITOR ONLY";

// A redundant console set to watch, with two fault records and a text for macro 1, so that the
// refused keys have something they could delete, overwrite or send. The records and the macro are
// filled by direct calls after WatchOnly, which refuses keys but does not hold these calls back.
struct WatchingRig : EntryRig {
  WatchingRig() {
    Start(true);
    console->input.WatchOnly(true);
    for (int i = 1; i <= 2; ++i) {
      FaultRecord r;
      r.date = "03/05/96";
      r.time = "14:07:09";
      r.equipment = "Unit A";
      r.faultText.Format("fault %d", i);
      console->faults.AddRecord(r);
    }
    console->terminal.DefineKeyMacro(1, "PACFS_");
  }
  bool NoticeShown() const { return Text(30, 1, 12) == kNotice; }
};

// Each case starts on a new rig, because a notice, an open entry or a lost record from one case
// would blur the result of the next. The full set of checks runs after each, whatever its keys
// were aimed at, so a key that shows the notice but still opens a choice or drops a record is
// caught.
TEST(MonitorOnly, KeysThatWouldChangeTheEquipmentOrTheRecordsAreRefused) {
  const struct {
    const char* what;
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
    WatchingRig rig;
    k.keys(rig);
    Console& c = *rig.console;
    EXPECT_TRUE(rig.serial.sent.empty()) << k.what << " sent " << rig.LastSent();
    EXPECT_FALSE(c.core.EditActive()) << k.what;
    EXPECT_FALSE(c.terminal.BaudChoiceOpen() || c.terminal.ParityChoiceOpen()) << k.what;
    EXPECT_EQ(c.faults.FaultLog().size(), 2u) << k.what;
    EXPECT_EQ(c.terminal.KeyMacro()[1].view(), "PACFS_") << k.what;
    EXPECT_FALSE(std::filesystem::exists(rig.dir.path() / "trv_lk.key")) << k.what;
    EXPECT_TRUE(rig.NoticeShown()) << k.what << ": row 30 reads " << rig.Text(30, 1, 79);
  }
}

// One console runs through the whole sequence, so order counts: the space is refused first to put
// up the notice, and Down then has to both reach field 1 and clear row 30.
TEST(MonitorOnly, ScreensFieldMovesAndF6StillWorkAndTheNoticeGoes) {
  WatchingRig rig;
  Console& c = *rig.console;
  rig.Show(kCommUtilScreen);
  rig.Keys(" ");
  ASSERT_TRUE(rig.NoticeShown());
  rig.Press(scan::Down);
  EXPECT_EQ(c.screens.selection().SelectedField(), 1);
  EXPECT_FALSE(rig.NoticeShown()) << "a key that acts takes the notice away";
  rig.Press(scan::F1);
  EXPECT_EQ(c.core.ScreenId(), kStatusScreen);
  c.poll.InitPollState();  // no re-check pending
  rig.Press(scan::F6);
  EXPECT_TRUE(c.poll.FaultRecheckPending());
  rig.Press(scan::F5);
  rig.Press(scan::Up);
  EXPECT_EQ(c.core.ScreenId(), kFaultLogScreen);
  rig.Press(scan::F7);
  EXPECT_TRUE(c.core.ExitRequested());
}

// Every screen of both configurations, with the equipment's values filled
// in and the terminal's echo window scrolled; at each, check(rig, what).
void VisitEveryScreen(bool redundant, bool watching, const std::function<void(Rig&, const std::string&)>& check) {
  Rig rig;
  lk70sim::VirtualPeer peer(redundant ? lk70sim::Model::Redundant(1) : lk70sim::Model::Single(1));
  // The peer is attached before the start, so the first polls already find something to answer
  // them and the ten seconds below can fill the fields with values.
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(redundant, 1, 0, 0);
  rig.console->input.WatchOnly(watching);
  FaultRecord record;
  record.date = "03/05/96";
  record.time = "14:07:09";
  record.equipment = "Unit A";
  record.faultText = "HPA FAULT";
  rig.console->faults.AddRecord(record);
  rig.RunFor(10);
  const std::string config = redundant ? "redundant: " : "single: ";
  check(rig, config + "status");
  const struct { int key; const char* what; } steps[] = {
      {scan::F2, "pre-select"}, {scan::F3, "comm/util"}, {scan::F4, "terminal mode"}, {scan::AltK, "key macros"},
      {scan::F4, "terminal mode again"}, {scan::F5, "fault log"}, {scan::F1, "status again"}};
  for (const auto& step : steps) {
    rig.keyboard.PressExtended(step.key);
    rig.RunFor(step.key == scan::F4 ? 1 : 8);
    // Terminal lines are refused on a watching console, so the scrolling is done on the other
    // kind. Twenty-five lines are more than the echo window has rows. F4 is in the steps twice, so
    // this runs on both visits.
    if (step.key == scan::F4 && !watching) {
      for (int i = 0; i < 25; ++i) {
        rig.keyboard.Type("<1/et_\r");
        rig.RunFor(0.5);
      }
    }
    check(rig, config + step.what);
  }
}

constexpr int kMarkRow = 1, kMarkColumn = 68, kMarkLength = 12;

// Run on a console that does not watch, so that the mark itself is absent and any other drawing in
// its place shows. The pixels are checked besides the text, since a line drawn as graphics need
// not appear in the text cells.
TEST(MonitorOnly, NoScreenDrawsWhereTheMarkStands) {
  for (bool redundant : {true, false}) {
    VisitEveryScreen(redundant, false, [](Rig& rig, const std::string& what) {
      EXPECT_EQ(rig.screen.TextAt(kMarkRow, kMarkColumn, kMarkLength), std::string(kMarkLength, ' ')) << what;
      int pixels = 0;
      // Character cells are 8 by 16 pixels and counted from 1: row 1, columns 68 to 79 become y 0
      // to 15 and x 536 to 631.
      for (int y = (kMarkRow - 1) * 16; y < kMarkRow * 16; ++y)
        for (int x = (kMarkColumn - 1) * 8; x < (kMarkColumn - 1 + kMarkLength) * 8; ++x)
          pixels += rig.screen.PixelAt(x, y) != 0;
      EXPECT_EQ(pixels, 0) << what;
    });
  }
}

TEST(MonitorOnly, TheMarkStandsOnEveryScreenThroughEveryRedraw) {
  for (bool redundant : {true, false}) {
    VisitEveryScreen(redundant, true, [](Rig& rig, const std::string& what) {
      EXPECT_EQ(rig.screen.TextAt(kMarkRow, kMarkColumn, kMarkLength), kNotice) << what;
      EXPECT_EQ(rig.screen.ColourAt(kMarkRow, kMarkColumn), rig.console->colours.MarkColour) << what;
    });
  }
  // An operator's console has none.
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  rig.RunFor(1);
  EXPECT_EQ(rig.screen.TextAt(kMarkRow, kMarkColumn, kMarkLength), std::string(kMarkLength, ' '));
}

}  // namespace
}  // namespace trv::testing

// Keys that send nothing are taken while a poll is outstanding; keys that
// send wait for its reply or time-out. Each key is pressed 20 ms after the
// switch unit's identification went out, once with the device silent and
// once with its reply coming 300 ms later.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/keyboard/keyboard.h"
#include "support/echo_peer.h"
#include "support/files.h"
#include "support/rig.h"

namespace trv::testing {
namespace {

constexpr int64_t kKeyAfterNs = 20'000'000;
constexpr int64_t kAtOnceNs = 50'000'000;

enum class Reply { Silent, Late };

struct KeyCase {
  const char* name;
  // Before the poll goes out (the screen to start from, a selection).
  std::function<void(Rig&)> prepare;
  // The keys, typed kKeyAfterNs after the poll went out.
  std::function<void(Rig&, int64_t atNs)> press;
  std::function<bool(Console&)> took;
  // The reply that comes after the key is decoded (the screen it was for
  // is still shown and no entry began) rather than dropped.
  bool replyDecoded;
};

void Key(Rig& rig, int scanCode, int64_t atNs) { rig.keyboard.PressExtended(scanCode, atNs); }

void SelectUnitA(Rig& rig, int field) {
  Screens& s = rig.console->screens;
  s.selection().MoveToField(1, field);
  s.PlaceCursorOnSelectedField();
  s.LoadSelection();
}

void ShowFaultLogFirst(Rig& rig, int64_t atNs) { Key(rig, scan::F5, atNs); }

const KeyCase kCases[] = {
    {"F1", [](Rig& r) { Key(r, scan::F3, 0); }, [](Rig& r, int64_t t) { Key(r, scan::F1, t); },
     [](Console& c) { return c.core.ScreenId() == kStatusScreen; }, false},
    {"F2", nullptr, [](Rig& r, int64_t t) { Key(r, scan::F2, t); },
     [](Console& c) { return c.core.ScreenId() == kPreselectScreen; }, false},
    {"F3", nullptr, [](Rig& r, int64_t t) { Key(r, scan::F3, t); },
     [](Console& c) { return c.core.ScreenId() == kCommUtilScreen; }, false},
    {"F4", nullptr, [](Rig& r, int64_t t) { Key(r, scan::F4, t); },
     [](Console& c) { return c.core.ScreenId() == kTerminalScreen; }, false},
    {"Alt+X", nullptr, [](Rig& r, int64_t t) { Key(r, scan::AltX, t); },
     [](Console& c) { return c.core.ScreenId() == kTerminalScreen; }, false},
    {"F5", nullptr, [](Rig& r, int64_t t) { Key(r, scan::F5, t); },
     [](Console& c) { return c.core.ScreenId() == kFaultLogScreen; }, false},
    {"F7", nullptr, [](Rig& r, int64_t t) { Key(r, scan::F7, t); },
     [](Console& c) { return c.core.ExitRequested(); }, false},
    {"Home", [](Rig& r) { SelectUnitA(r, 3); }, [](Rig& r, int64_t t) { Key(r, scan::Home, t); },
     [](Console& c) {
       return c.screens.selection().SelectedDevice() == 0 && c.screens.selection().SelectedField() == 0;
     },
     true},
    {"Down", [](Rig& r) { SelectUnitA(r, 0); }, [](Rig& r, int64_t t) { Key(r, scan::Down, t); },
     [](Console& c) { return c.screens.selection().SelectedField() != 0; }, true},
    {"Up", [](Rig& r) { SelectUnitA(r, 3); }, [](Rig& r, int64_t t) { Key(r, scan::Up, t); },
     [](Console& c) { return c.screens.selection().SelectedField() != 3; }, true},
    {"Tab", [](Rig& r) { SelectUnitA(r, 0); }, [](Rig& r, int64_t t) { r.keyboard.Type("\t", t); },
     [](Console& c) { return c.screens.selection().SelectedDevice() != 1; }, true},
    {"Right", [](Rig& r) { SelectUnitA(r, 0); }, [](Rig& r, int64_t t) { Key(r, scan::Right, t); },
     [](Console& c) { return c.screens.selection().EntryColumn() == 2; }, true},
    {"typing starts an entry", [](Rig& r) { SelectUnitA(r, 0); },
     [](Rig& r, int64_t t) { r.keyboard.Type("61", t); },
     [](Console& c) {
       return c.core.EditActive() && c.screens.selection().EditBuffer().view().substr(0, 2) == "61";
     },
     false},
    {"fault log Down", nullptr,
     [](Rig& r, int64_t t) {
       ShowFaultLogFirst(r, t);
       Key(r, scan::Down, t + 5'000'000);
     },
     [](Console& c) { return c.core.ScreenId() == kFaultLogScreen && c.faults.SelectedFault() == 2; }, false},
    {"fault log F8", nullptr,
     [](Rig& r, int64_t t) {
       ShowFaultLogFirst(r, t);
       Key(r, scan::F8, t + 5'000'000);
     },
     [](Console& c) { return c.faults.FaultLog().size() == 2; }, false},
    {"fault log F9", nullptr,
     [](Rig& r, int64_t t) {
       ShowFaultLogFirst(r, t);
       Key(r, scan::F9, t + 5'000'000);
     },
     [](Console& c) { return c.faults.FaultLog().empty(); }, false},
};

TEST(KeysAtOnce, KeysThatSendNothingAreTakenWhileAPollIsOut) {
  for (const Reply mode : {Reply::Silent, Reply::Late}) {
    for (const KeyCase& k : kCases) {
      SCOPED_TRACE(std::string(k.name) + (mode == Reply::Silent ? ", silent device" : ", late reply"));
      Rig rig;
      EchoPeer peer;
      peer.replyDelayNs = 300'000'000;
      if (mode == Reply::Silent) peer.silentAddresses = {"1"};
      rig.serial.SetPeer(&peer);
      WriteFile(rig.dir.path() / "trv_lk.flt",
                "03/05/96\t14:00:00\tQBX\tone\r\n03/05/96\t14:00:01\tQBX\ttwo\r\n"
                "03/05/96\t14:00:02\tQBX\tthree\r\n");
      rig.StartAsIfConfigured(true, 1, 0, 0);
      Console& c = *rig.console;
      if (k.prepare) k.prepare(rig);
      ASSERT_TRUE(rig.RunUntil([&] { return c.core.KeyboardHeld() && c.link.RequestOutstanding(); }, 2.0));
      ASSERT_EQ(peer.Heard().back(), "1 ET_");
      const std::size_t framesBefore = peer.frames.size();
      const int64_t pressedNs = rig.clock.MonotonicNs() + kKeyAfterNs;
      k.press(rig, pressedNs);

      ASSERT_TRUE(rig.RunUntil([&] { return k.took(c); }, 1.0));
      EXPECT_LE(rig.clock.MonotonicNs() - pressedNs, kAtOnceNs);
      EXPECT_TRUE(c.link.RequestOutstanding()) << "taken before the reply or time-out";
      EXPECT_EQ(peer.frames.size(), framesBefore) << "no frame while the poll is out";
      if (c.core.ExitRequested()) continue;

      // The next frame waits for the reply or the time-out.
      ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 5.0));
      const int64_t lineFreeNs = rig.clock.MonotonicNs();
      const std::string status = c.devices.At(kSwitchUnit).StatusText().str();
      if (mode == Reply::Late) {
        EXPECT_EQ(status != "No Communication", k.replyDecoded) << status;
      } else if (!k.replyDecoded) {
        EXPECT_EQ(status, "No Communication") << "a time-out for a screen no longer shown is no report on the new one";
      }
      rig.RunFor(3.0);
      for (std::size_t i = framesBefore; i < peer.frames.size(); ++i)
        EXPECT_GE(peer.frames[i].startNs, lineFreeNs) << peer.Heard()[i];
      EXPECT_TRUE(k.took(c)) << "the reply or time-out did not undo the key";
    }
  }
}

// Keys that send keep waiting for the line: Enter on an entry begun during
// the poll goes out only after the poll's late reply, which neither ends
// the entry nor is taken as its answer.
TEST(KeysAtOnce, AKeyThatSendsWaitsAndHoldsTheKeysBehindIt) {
  Rig rig;
  EchoPeer peer;
  peer.replyDelayNs = 300'000'000;
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  SelectUnitA(rig, 0);
  ASSERT_TRUE(rig.RunUntil([&] { return c.core.KeyboardHeld() && c.link.RequestOutstanding(); }, 2.0));
  const std::size_t framesBefore = peer.frames.size();
  const int64_t pressedNs = rig.clock.MonotonicNs() + kKeyAfterNs;
  rig.keyboard.Type("61\r", pressedNs);
  rig.keyboard.PressExtended(scan::F2, pressedNs);  // behind the Enter: waits with it
  ASSERT_TRUE(rig.RunUntil([&] { return c.core.EditActive(); }, 0.1));
  rig.RunFor(0.1);
  EXPECT_EQ(rig.keyboard.Pending(), 3u) << "Enter and the F2 behind it wait";
  EXPECT_EQ(peer.frames.size(), framesBefore);

  ASSERT_TRUE(rig.RunUntil([&] { return peer.frames.size() > framesBefore; }, 2.0));
  EXPECT_EQ(peer.Heard().back(), "2 UCF_");
  EXPECT_EQ(peer.frames.back().argument.substr(0, 2), "61");
  EXPECT_TRUE(c.core.EditActive()) << "the poll's reply did not end the entry";
  EXPECT_EQ(c.core.ScreenId(), kStatusScreen) << "F2 is refused while the entry is open";
}

// F6 starts the fault re-check, which sends: it waits for the poll's
// time-out, and the re-check's first frame follows it.
TEST(KeysAtOnce, F6WaitsForTheLine) {
  Rig rig;
  EchoPeer peer;
  peer.silentAddresses = {"1"};
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  ASSERT_TRUE(rig.RunUntil([&] { return c.core.KeyboardHeld() && c.link.RequestOutstanding(); }, 2.0));
  rig.keyboard.PressExtended(scan::F6, rig.clock.MonotonicNs() + kKeyAfterNs);
  rig.RunFor(0.5);
  EXPECT_EQ(rig.keyboard.Pending(), 2u);
  EXPECT_FALSE(c.poll.FaultRecheckPending());
  ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 5.0));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.keyboard.Pending() == 0; }, 0.1));
  EXPECT_TRUE(c.poll.FaultRecheckPending() || c.poll.FaultRecheckStep() > 0);
}

}  // namespace
}  // namespace trv::testing

// A port whose far end keeps its own line settings (a raw TCP port of a
// network serial server): a change of the PC's line would move the
// equipment away from it, so it is refused with a notice on row 30; the
// settings of a unit's own link to the switch unit still go.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "input/entry_rig.h"

namespace trv::testing {
namespace {

constexpr const char* kNotice = "NETWORK PORT";

struct FixedLineRig : EntryRig {
  explicit FixedLineRig(bool redundant) {
    Start(redundant);
    serial.followsLineChanges = false;
  }
  bool NoticeShown() const { return Text(30, 1, 12) == kNotice; }
};

TEST(FixedLinePort, ChangesOfThePcsLineAreRefusedWithANotice) {
  const struct {
    const char* what;
    bool redundant;
    std::function<void(FixedLineRig&)> keys;
  } cases[] = {
      {"Alt+B", true, [](FixedLineRig& r) { r.Press(scan::F4); r.Press(scan::AltB); }},
      {"Alt+P", true, [](FixedLineRig& r) { r.Press(scan::F4); r.Press(scan::AltP); }},
      {"switch unit's speed", true, [](FixedLineRig& r) { r.Show(kCommUtilScreen); r.Select(0, 1); r.Keys(" "); }},
      {"switch unit's parity", true, [](FixedLineRig& r) { r.Show(kCommUtilScreen); r.Select(0, 2); r.Keys(" "); }},
      {"single terminal's speed", false, [](FixedLineRig& r) { r.Show(kCommUtilScreen); r.Select(1, 1); r.Keys(" "); }},
  };
  for (const auto& k : cases) {
    FixedLineRig rig(k.redundant);
    const int baud = rig.console->settings.BaudIndex();
    const int parity = rig.console->settings.ParityIndex();
    k.keys(rig);
    Console& c = *rig.console;
    EXPECT_TRUE(rig.serial.sent.empty()) << k.what << " sent " << rig.LastSent();
    EXPECT_FALSE(c.core.EditActive()) << k.what;
    EXPECT_FALSE(c.terminal.BaudChoiceOpen() || c.terminal.ParityChoiceOpen()) << k.what;
    EXPECT_EQ(c.settings.BaudIndex(), baud) << k.what;
    EXPECT_EQ(c.settings.ParityIndex(), parity) << k.what;
    EXPECT_TRUE(rig.NoticeShown()) << k.what << ": row 30 reads " << rig.Text(30, 1, 79);
  }
}

TEST(FixedLinePort, AUnitsOwnLinkToTheSwitchUnitStillChanges) {
  FixedLineRig rig(true);
  rig.Show(kCommUtilScreen);
  rig.Select(1, 1);
  rig.Keys(" \r");
  EXPECT_FALSE(rig.serial.sent.empty());
  EXPECT_FALSE(rig.NoticeShown()) << rig.Text(30, 1, 79);
}

}  // namespace
}  // namespace trv::testing

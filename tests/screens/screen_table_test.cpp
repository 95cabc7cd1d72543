#include <gtest/gtest.h>

#include "screens/screen_set.h"
#include "support/rig.h"

namespace trv {
namespace {

// A set sized past one byte and one word keeps every id it was given and
// no other; an 8-bit mask turned id 8 into no screen at all.
TEST(ScreenSetTest, HoldsIdsPastAByteAndAWord) {
  using WideSet = BasicScreenSet<130>;
  constexpr WideSet set = WideSet{8, 63, 64, 129}.Without(63);
  for (int id = -1; id <= 131; ++id) EXPECT_EQ(set.Contains(id), id == 8 || id == 64 || id == 129) << id;
  EXPECT_TRUE((WideSet{1} | WideSet{100}).Contains(100));
}

// Every id is entered through its own descriptor; an id that is no screen
// leaves the screen shown as it was. Only the three field screens poll.
TEST(ScreenTableTest, ShowScreenEntersEachScreenAndOnlyFieldScreensPoll) {
  for (int id = 1; id <= kLastScreen; ++id) {
    testing::Rig rig;
    rig.StartAsIfConfigured(true, 1, 0, 0);
    Console& c = *rig.console;
    c.poll.InitPollState();
    ShowScreen(c, id);
    ASSERT_NE(FindScreen(id), nullptr) << id;
    EXPECT_EQ(FindScreen(id)->id, id);
    EXPECT_EQ(c.core.ScreenId(), id);
    const bool fieldScreen = id == kStatusScreen || id == kPreselectScreen || id == kCommUtilScreen;
    EXPECT_EQ(FindScreen(id)->HasFields(), fieldScreen) << id;
    // The pre-select screen's first call only moves to unit A's turn.
    for (int call = 0; call < 3 && !c.link.RequestOutstanding(); ++call) c.poll.PollScheduler();
    EXPECT_EQ(c.link.RequestOutstanding(), fieldScreen) << id;
  }
  testing::Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  ShowScreen(c, kFaultLogScreen);
  const std::string title = rig.Text(1, 18, 43);
  for (int id : {0, kLastScreen + 1}) {
    EXPECT_EQ(FindScreen(id), nullptr);
    ShowScreen(c, id);
    EXPECT_EQ(c.core.ScreenId(), kFaultLogScreen);
    EXPECT_EQ(rig.Text(1, 18, 43), title);
  }
}

}  // namespace
}  // namespace trv

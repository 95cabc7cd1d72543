#include "faultlog/fault_list.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace trv {
namespace {

std::string LineNumber(int i) { return "01/02/03\t04:05:06\tUnit A\tfault " + std::to_string(i); }

// Records cross many blocks of both sizes; a snapshot keeps the list as it
// was, whatever is appended, deleted or cleared afterwards (the file writer
// reads it on its own thread).
TEST(FaultList, LinesSurviveBlockEndsAndSnapshotsOutliveChanges) {
  FaultList list;
  constexpr int kCount = 60000;  // about 2.5 MB: every small block and some full ones
  for (int i = 0; i < kCount; ++i) list.AppendLine(LineNumber(i));
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kCount));
  const FaultList::Snapshot snapshot = list.TakeSnapshot();
  for (int i = 0; i < 1000; ++i) list.AppendLine("changed");
  list.Erase(0);
  EXPECT_EQ(list.LineAt(0), LineNumber(1));
  EXPECT_EQ(list.At(kCount - 2).faultText, "fault " + std::to_string(kCount - 1));
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.MemoryBytes(), 0u);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(snapshot.LineAt(static_cast<std::size_t>(i)), LineNumber(i)) << i;
}

// Against a plain list of lines: appends, deletions anywhere (the last one
// too, where the next append writes) and drops of the oldest, across index
// chunks and, with a dozen block slots, through several turns of the slots;
// every snapshot taken on the way still reads as it was taken.
TEST(FaultList, ChangesMatchAPlainListAndNeverReachASnapshot) {
  struct Case { std::size_t slots; std::size_t padding; std::size_t dropAbove; };
  const Case cases[] = {
      {FaultList::kBlockSlots, 0, 20000},  // more than one index chunk
      {12, 200, 8000},                     // some 40 MB of text through 12 slots of 1 MB
  };
  for (const Case& k : cases) {
    const auto line = [&k](int i) { return LineNumber(i) + std::string(k.padding, 'x'); };
    FaultList list(k.slots);
    std::deque<std::string> model;
    std::vector<std::pair<FaultList::Snapshot, std::vector<std::string>>> snapshots;
    std::mt19937 random(7);
    int next = 0;
    for (int round = 0; round < 250; ++round) {
      const int appends = 300 + static_cast<int>(random() % 700);
      for (int i = 0; i < appends; ++i) {
        list.AppendLine(line(next));
        model.push_back(line(next++));
      }
      if (round % 10 == 0) {
        snapshots.emplace_back(list.TakeSnapshot(), std::vector<std::string>(model.begin(), model.end()));
        if (snapshots.size() > 2) snapshots.erase(snapshots.begin());
      }
      list.Erase(list.size() - 1);  // the place the next append writes
      model.pop_back();
      const std::size_t at = random() % list.size();
      list.Erase(at);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
      if (model.size() > k.dropAbove) {
        const std::size_t drop = model.size() - k.dropAbove / 4 - random() % (k.dropAbove / 8);
        list.DropOldest(drop);
        model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(drop));
      }
      ASSERT_EQ(list.size(), model.size());
      for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list.LineAt(i), model[i]) << k.slots << " " << round;
      for (const auto& [snapshot, lines] : snapshots) {
        ASSERT_EQ(snapshot.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
          ASSERT_EQ(snapshot.LineAt(i), lines[i]) << k.slots << " " << round;
      }
    }
  }
}

// Dropping the oldest half lets go of its text at once, without copying the
// rest, while a snapshot of the dropped records (on its way to the archive)
// still reads them.
TEST(FaultList, DroppingTheOldestLetsGoOfTheirBlocks) {
  FaultList list;
  constexpr int kCount = 200000;  // about 10 MB
  for (int i = 0; i < kCount; ++i) list.AppendLine(LineNumber(i));
  const std::size_t before = list.MemoryBytes();
  FaultList::Snapshot oldest = list.TakeSnapshotOfOldest(kCount / 2);
  list.DropOldest(kCount / 2);
  EXPECT_LT(list.MemoryBytes(), before / 2 + 2 * FaultList::kBlockBytes);
  EXPECT_EQ(list.LineAt(0), LineNumber(kCount / 2));
  EXPECT_EQ(oldest.size(), static_cast<std::size_t>(kCount / 2));
  EXPECT_EQ(oldest.LineAt(kCount / 2 - 1), LineNumber(kCount / 2 - 1));
  EXPECT_EQ(oldest.LineAt(0), LineNumber(0));
}

TEST(FaultList, RecordAndLineAreTheFileForm) {
  FaultRecord r;
  r.date = "03/05/96";
  r.time = "14:07:09";
  r.faultText = "HPA:  High Power Amplifier fault";
  EXPECT_EQ(LineOf(r), "03/05/96\t14:07:09\t\tHPA:  High Power Amplifier fault");
  const FaultRecord back = RecordOfLine(LineOf(r));
  EXPECT_EQ(back.equipment, "");
  EXPECT_EQ(back.faultText, r.faultText);
}

}  // namespace
}  // namespace trv

#include "faultlog/fault_list.h"

#include <gtest/gtest.h>

#include <string>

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

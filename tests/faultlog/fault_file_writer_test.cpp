// What the fault log's writer counts as on the disk: after a failed write,
// an append that succeeds leaves the failed records out of the file, so
// only a whole file written says every record up to its mark is there.
#include "faultlog/fault_file_writer.h"

#include <gtest/gtest.h>

#include "support/rig.h"

namespace trv {
namespace {

TEST(FaultFileWriter, AfterAFailureOnlyAWholeFileMovesTheDurableMarkOn) {
  testing::TempDir dir;
  FaultFileWriter writer;
  FaultFileWriter::Target ok;
  ok.file = dir.path() / "trv_lk.flt";
  FaultFileWriter::Target full = ok;
  full.failAfterBytes = 0;  // a full disk
  FaultList list;
  list.AppendLine("03/05/96\t14:07:00\tQBX\tone");

  writer.SetMark(1);
  writer.Append(ok, "03/05/96\t14:07:00\tQBX\tone\r\n", 1);
  EXPECT_EQ(writer.DurableMark(), 1u);

  list.AppendLine("03/05/96\t14:07:01\tQBX\ttwo");
  writer.SetMark(2);
  writer.Append(full, "03/05/96\t14:07:01\tQBX\ttwo\r\n", 2);
  EXPECT_EQ(writer.DurableMark(), 1u) << "the failed record is not on disk";

  list.AppendLine("03/05/96\t14:07:02\tQBX\tthree");
  writer.SetMark(3);
  writer.Append(ok, "03/05/96\t14:07:02\tQBX\tthree\r\n", 3);
  EXPECT_EQ(writer.DurableMark(), 1u) << "record two is still missing from the file";

  writer.Rewrite(ok, list.TakeSnapshot());
  EXPECT_EQ(writer.DurableMark(), 3u);
}

}  // namespace
}  // namespace trv

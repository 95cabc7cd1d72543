#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "support/files.h"
#include "support/rig.h"

namespace trv {
namespace {

using testing::ReadFile;
using testing::WriteFile;

class FaultFile : public ::testing::Test {
 protected:
  testing::Rig rig;
  Console& c = *rig.console;
  std::filesystem::path file = rig.dir.path() / "trv_lk.flt";

  std::vector<std::vector<std::string>> Records() {
    std::vector<std::vector<std::string>> out;
    for (const FaultRecord& r : c.faults.FaultLog)
      out.push_back({r.date.str(), r.time.str(), r.equipment.str(), r.faultText.str()});
    return out;
  }
};

TEST_F(FaultFile, NewFaultIsRecordedWithDateTimeEquipmentAndText) {
  rig.clock.startOfDay = {14, 7, 9, 0, 5, 3, 1996};
  c.link.RequestType = 12;
  c.poll.PollDevice = 2;
  c.replies.FaultFieldIndex = 18;
  c.faults.AddFaultRecord();
  EXPECT_EQ(ReadFile(file), "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n");
  ASSERT_EQ(c.faults.FaultLog.size(), 1u);
  EXPECT_EQ(&*c.faults.CurrentFault, &c.faults.FaultLog.back());
}

TEST_F(FaultFile, EquipmentAndTextFollowTheRequestAndIndicator) {
  const struct { int requestType, device, field; const char* equipment; const char* text; } cases[] = {
      {4, 0, 10, "QBX", "XVA:  Input Power Unit A"},
      {4, 0, 19, "QBX", "DLS:  Downlink Switch Ambiguity"},
      {8, 1, 13, "Unit A", "RST:  Unit experienced a Restart"},
      {8, 1, 14, "Unit A", " UL:  Uplink Fault"},
      {12, 2, 25, "Unit B", "ITM:  IF LO Tuning Monitor"},
      {6, 1, 2, "", ""},  // not a fault request, not an indicator
  };
  for (const auto& k : cases) {
    c.link.RequestType = static_cast<uint8_t>(k.requestType);
    c.poll.PollDevice = static_cast<uint8_t>(k.device);
    c.replies.FaultFieldIndex = static_cast<uint8_t>(k.field);
    c.faults.AddFaultRecord();
    EXPECT_EQ(c.faults.FaultLog.back().equipment, k.equipment) << k.requestType;
    EXPECT_EQ(c.faults.FaultLog.back().faultText, k.text) << k.field;
  }
}

TEST_F(FaultFile, LoadingReadsPiecesAndTabRuns) {
  const std::string longLine(200, 'x');
  const std::string fullPiece(128, 'y');
  const struct {
    const char* name;
    std::string file;
    std::vector<std::vector<std::string>> records;
  } cases[] = {
      {"empty file", "", {}},
      {"empty line", "\r\n", {{"", "", "", ""}}},
      {"bare line feeds", "a\tb\tc\td\ne\tf\tg\th\n", {{"a", "b", "c", "d"}, {"e", "f", "g", "h"}}},
      {"two tabs are one separator", "03/05/96\t14:07:09\t\tHPA:  fault\r\n",
       {{"03/05/96", "14:07:09", "HPA:  f", ""}}},  // equipment holds 7 characters
      {"leading tabs skipped, fifth field ignored", "\t\ta\tb\tc\td\te\r\n", {{"a", "b", "c", "d"}}},
      {"200 characters are two records", longLine + "\r\n",
       {{std::string(8, 'x'), "", "", ""}, {std::string(8, 'x'), "", "", ""}}},
      {"a line of exactly one piece gives one record", fullPiece + "\r\n", {{std::string(8, 'y'), "", "", ""}}},
      {"over-long fields cut to the record", "0123456789\t0123456789\tUnit ABCDEF\t" + std::string(40, 'T') + "\r\n",
       {{"01234567", "01234567", "Unit AB", std::string(33, 'T')}}},
      {"last line without a line end", "a\tb\tc\td", {{"a", "b", "c", "d"}}},
  };
  for (const auto& k : cases) {
    testing::Rig fresh;
    WriteFile(fresh.dir.path() / "trv_lk.flt", k.file);
    fresh.console->faults.LoadFaultLog();
    std::vector<std::vector<std::string>> got;
    for (const FaultRecord& r : fresh.console->faults.FaultLog)
      got.push_back({r.date.str(), r.time.str(), r.equipment.str(), r.faultText.str()});
    EXPECT_EQ(got, k.records) << k.name;
  }
}

TEST_F(FaultFile, NoFileGivesAnEmptyLogAndAnEmptySave) {
  c.faults.LoadFaultLog();
  EXPECT_TRUE(c.faults.FaultLog.empty());
  c.faults.SaveFaultLog();
  EXPECT_EQ(ReadFile(file), "");
}

TEST_F(FaultFile, EmptyRecordIsSavedAsThreeTabs) {
  WriteFile(file, "\n");
  c.faults.LoadFaultLog();
  c.faults.SaveFaultLog();
  EXPECT_EQ(ReadFile(file), "\t\t\t\r\n");
}

TEST_F(FaultFile, WellFormedFileRoundTripsByteForByte) {
  const std::string text =
      "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n"
      "03/05/96\t14:08:10\tQBX\tXVA:  Input Power Unit A\r\n"
      "12/31/99\t23:59:59\tUnit A\t UL:  Uplink Fault\r\n";
  WriteFile(file, text);
  c.faults.LoadFaultLog();
  c.faults.SaveFaultLog();
  EXPECT_EQ(ReadFile(file), text);
}

TEST_F(FaultFile, NewRecordsGoAtTheEndEvenAfterBrowsing) {
  WriteFile(file, "a\t1\tQBX\tx\r\nb\t2\tQBX\ty\r\nc\t3\tQBX\tz\r\n");
  c.faults.LoadFaultLog();
  c.faults.CurrentFault = c.faults.FaultLog.begin();  // as left by the fault log screen
  c.link.RequestType = 8;
  c.poll.PollDevice = 1;
  c.replies.FaultFieldIndex = 18;
  c.faults.AddFaultRecord();
  ASSERT_EQ(c.faults.FaultLog.size(), 4u);
  EXPECT_EQ(c.faults.FaultLog.back().faultText, "HPA:  High Power Amplifier fault");
  EXPECT_EQ(ReadFile(file).substr(0, 10), "a\t1\tQBX\tx\r");
}

// A full disk keeps the records in memory and the previous file whole; the
// next save that succeeds writes them all.
TEST_F(FaultFile, FailedSaveKeepsTheRecordsAndThePreviousFileWhole) {
  const std::string old = "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n";
  WriteFile(file, old);
  c.faults.LoadFaultLog();
  rig.platform.failFileWritesAfterBytes = 20;  // the disk fills half-way through the save
  c.link.RequestType = 4;
  c.poll.PollDevice = 0;
  c.replies.FaultFieldIndex = 11;
  c.faults.AddFaultRecord();
  EXPECT_EQ(c.faults.FaultLog.size(), 2u);
  EXPECT_EQ(ReadFile(file), old);
  EXPECT_EQ(c.faults.SaveFailure,
            "Cannot close TRV_LK70.FLT: " + file.string() + ": No space left on device");
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(rig.dir.path())) (void)entry, ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left behind";

  rig.platform.failFileWritesAfterBytes = -1;  // room again
  c.faults.AddFaultRecord();
  EXPECT_FALSE(c.faults.SaveFailing());
  EXPECT_EQ(Records().size(), 3u);
  const std::string saved = ReadFile(file);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 3);
}

TEST_F(FaultFile, UnwritableFolderIsAnOpenFailureWithItsReason) {
  rig.platform.dataDir = rig.dir.path() / "missing-folder";
  EXPECT_FALSE(c.faults.SaveFaultLog());
  EXPECT_EQ(c.faults.SaveFailure, "Cannot open TRV_LK70.FLT for writing: " +
                                      (rig.dir.path() / "missing-folder" / "trv_lk.flt").string() +
                                      ": No such file or directory");
}

}  // namespace
}  // namespace trv

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "faultlog/archive_move.h"
#include "faultlog/fault_history.h"
#include "support/files.h"
#include "support/rig.h"

namespace trv {
namespace {

using testing::ReadFile;
using testing::WriteFile;

std::string Record(int n) {
  char line[64];
  std::snprintf(line, sizeof line, "01/02/27\t10:00:%02d\tUnit A\tHPA:  High Power Amplifier fault\r\n", n);
  return line;
}

std::string Records(std::initializer_list<int> numbers) {
  std::string text;
  for (int n : numbers) text += Record(n);
  return text;
}

uint64_t HashOf(const std::string& text) {
  TextHash hash;
  hash.Add(text);
  return hash.Value();
}

// Every state a kill can leave a move in, finished at the next start: each
// record once, in the archive or in the log, never both, never neither.
TEST(ArchiveMove, AStartFinishesAMoveCutShortAnywhere) {
  const std::string archiveBefore = Records({90});
  const std::string log = Records({1, 2, 3, 4, 5, 6});
  const std::string head = Records({1, 2, 3});
  const std::string headCut = Record(1) + Record(2).substr(0, 11);
  struct Case {
    const char* name;
    std::string archive;  // trv_lk.arc as the kill left it
    std::string log;      // trv_lk.flt as the kill left it
    bool oldest;          // the note of a start's move (how many unknown)
    MoveRanges moved;
    std::string archiveAfter, logAfter;
  } const cases[] = {
      {"killed after the note", archiveBefore, log, false, {{0, 3}}, archiveBefore + head, Records({4, 5, 6})},
      {"killed inside the append", archiveBefore + headCut, log, false, {{0, 3}}, archiveBefore + head,
       Records({4, 5, 6})},
      {"killed after the append", archiveBefore + head, log, false, {{0, 3}}, archiveBefore + head,
       Records({4, 5, 6})},
      {"killed after the new log was in place", archiveBefore + head, Records({4, 5, 6}), false, {{0, 3}},
       archiveBefore + head, Records({4, 5, 6})},
      {"F8 of a record in the middle", archiveBefore + Record(3).substr(0, 30), log, false, {{2, 3}},
       archiveBefore + Record(3), Records({1, 2, 4, 5, 6})},
      {"F8 twice and F9", archiveBefore + Records({2, 5, 1}), log, false, {{1, 2}, {4, 5}, {0, 1}, {2, 4}, {5, 6}},
       archiveBefore + Records({2, 5, 1, 3, 4, 6}), ""},
      {"a start's move of the oldest records", archiveBefore + headCut, log, true, {}, archiveBefore + Record(1),
       Records({2, 3, 4, 5, 6})},
      {"the archive's last line had no line end", "a\tb\tc\td\r\n" + Record(1), log, false, {{0, 1}},
       "a\tb\tc\td\r\n" + Record(1), Records({2, 3, 4, 5, 6})},
  };
  for (const Case& k : cases) {
    testing::TempDir dir;
    const std::filesystem::path arc = dir.path() / "trv_lk.arc";
    const std::filesystem::path flt = dir.path() / "trv_lk.flt";
    WriteFile(arc, k.archive);
    WriteFile(flt, k.log);
    ArchiveMoveNote note;
    // The archive before the move: for the unended case, before the line
    // end the append owed it.
    note.archiveSize = k.archive.rfind("a\tb", 0) == 0 ? 7 : archiveBefore.size();
    note.oldest = k.oldest;
    note.moved = k.moved;
    if (!k.oldest) {
      note.logKnown = true;
      note.logSize = k.logAfter.size();
      note.logHash = HashOf(k.logAfter);
    }
    std::string why;
    ASSERT_TRUE(WriteMoveNote(dir.path(), note, nullptr, why)) << why;
    const MoveRecovery recovery = FinishArchiveMove(dir.path());
    EXPECT_TRUE(recovery.noteFound) << k.name;
    EXPECT_EQ(recovery.problem, "") << k.name;
    EXPECT_EQ(ReadFile(arc), k.archiveAfter) << k.name;
    EXPECT_EQ(ReadFile(flt), k.logAfter) << k.name;
    EXPECT_FALSE(MoveNoteExists(dir.path())) << k.name;
    // Finished once: another start changes nothing.
    EXPECT_FALSE(FinishArchiveMove(dir.path()).noteFound) << k.name;
    EXPECT_EQ(ReadFile(arc), k.archiveAfter) << k.name;
  }
}

// F8 and F9 keep what they clear: at the next save the records go to the
// archive, where the fault history still finds them; the log's file then
// holds the rest, and the note is gone.
TEST(ArchiveMove, ClearedRecordsGoToTheArchiveAndStayInTheHistory) {
  testing::Rig rig;
  Console& c = *rig.console;
  const std::filesystem::path flt = rig.dir.path() / "trv_lk.flt";
  const std::filesystem::path arc = rig.dir.path() / "trv_lk.arc";
  WriteFile(flt, Records({1, 2, 3, 4, 5}));
  c.faults.LoadFaultLog();
  c.faults.DeleteFaultRecord(2);  // F8 on record 2
  c.faults.DeleteFaultRecord(3);  // then on the former record 4
  EXPECT_EQ(ReadFile(flt), Records({1, 2, 3, 4, 5}));  // the file follows at the next save
  c.faults.SaveFaultLogAtExit();
  EXPECT_EQ(ReadFile(arc), Records({2, 4}));
  EXPECT_EQ(ReadFile(flt), Records({1, 3, 5}));
  c.faults.ClearFaultLog();  // F9
  c.faults.SaveFaultLogAtExit();
  EXPECT_EQ(ReadFile(arc), Records({2, 4, 1, 3, 5}));
  EXPECT_EQ(ReadFile(flt), "");
  EXPECT_FALSE(MoveNoteExists(rig.dir.path()));

  FaultHistoryRequest request;
  request.folder = rig.dir.path();
  const std::string history = PrintFaultHistory(request).out;
  for (int n = 1; n <= 5; ++n) {
    char time[16];
    std::snprintf(time, sizeof time, "10:00:%02d", n);
    EXPECT_NE(history.find(time), std::string::npos) << history;
  }
}

// The moves that run by themselves, a start's of a file longer than the log
// keeps and the full log's, leave each record once across the two files and
// no note behind for the next start to act on.
TEST(ArchiveMove, TheStartsAndTheFullLogsMovesLeaveNoNote) {
  testing::Rig rig;
  Console& c = *rig.console;
  const std::filesystem::path flt = rig.dir.path() / "trv_lk.flt";
  const std::filesystem::path arc = rig.dir.path() / "trv_lk.arc";
  WriteFile(flt, Records({1, 2, 3, 4, 5}));
  c.faults.LimitRecords(4, 2);
  c.faults.FinishArchiveMove();
  c.faults.LoadFaultLog();
  c.faults.SaveFaultLogAtExit();
  EXPECT_FALSE(MoveNoteExists(rig.dir.path()));
  EXPECT_EQ(ReadFile(arc) + ReadFile(flt), Records({1, 2, 3, 4, 5}));
  const std::size_t before = c.faults.FaultLog().size();
  for (std::size_t i = before; i <= c.faults.MaxFaultRecords(); ++i) {
    c.faults.AddFaultRecord(DeviceAt(1), 13);
  }
  c.faults.SaveFaultLogAtExit();
  EXPECT_FALSE(MoveNoteExists(rig.dir.path()));
  const std::string both = ReadFile(arc) + ReadFile(flt);
  EXPECT_EQ(both.substr(0, Records({1, 2, 3, 4, 5}).size()), Records({1, 2, 3, 4, 5}));
  EXPECT_EQ(static_cast<std::size_t>(std::count(both.begin(), both.end(), '\n')),
            5 + c.faults.MaxFaultRecords() + 1 - before);
  EXPECT_LT(c.faults.FaultLog().size(), c.faults.MaxFaultRecords());
}

}  // namespace
}  // namespace trv

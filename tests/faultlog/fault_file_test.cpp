#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "support/files.h"
#include "support/rig.h"
#include "support/stored_settings.h"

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
    for (const FaultRecord& r : c.faults.FaultLog())
      out.push_back({r.date.str(), r.time.str(), r.equipment.str(), r.faultText.str()});
    return out;
  }
};

TEST_F(FaultFile, NewFaultIsRecordedWithDateTimeEquipmentAndText) {
  rig.clock.startOfDay = {14, 7, 9, 0, 5, 3, 1996};
  c.faults.AddFaultRecord(DeviceAt(2), 18);
  EXPECT_EQ(ReadFile(file), "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n");
  ASSERT_EQ(c.faults.FaultLog().size(), 1u);
  EXPECT_EQ(c.faults.CurrentFault(), 1u);  // the newest record
}

TEST_F(FaultFile, EquipmentAndTextFollowTheDeviceAndIndicator) {
  const struct {
    int device, field;
    const char* equipment;
    const char* text;
  } cases[] = {
      {0, 10, "QBX", "XVA:  Input Power Unit A"},
      {0, 19, "QBX", "DLS:  Downlink Switch Ambiguity"},
      {1, 13, "Unit A", "RST:  Unit experienced a Restart"},
      {1, 14, "Unit A", " UL:  Uplink Fault"},
      {2, 25, "Unit B", "ITM:  IF LO Tuning Monitor"},
      {1, 2, "Unit A", ""},  // not an indicator
  };
  for (const auto& k : cases) {
    // The scheduler has moved on: the record is the decoded reply's.
    c.poll.ServeDevice(static_cast<uint8_t>((k.device + 1) % 3));
    c.faults.AddFaultRecord(DeviceAt(k.device), k.field);
    EXPECT_EQ(c.faults.FaultLog().back().equipment, k.equipment) << k.device;
    EXPECT_EQ(c.faults.FaultLog().back().faultText, k.text) << k.field;
  }
}

TEST_F(FaultFile, LoadingReadsPiecesAndTabRuns) {
  const std::string longLine(200, 'x');
  const std::string fullPiece(128, 'y');
  // 127 characters: the carriage return of its line end is the 128th.
  const std::string straddling = "a\tb\tc" + std::string(121, '\t') + "[";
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
      // Closed by hand, or an append cut short by a crash: a record still.
      {"last line without a line end", "a\tb\tc\td\r\ne\tf\tg", {{"a", "b", "c", "d"}, {"e", "f", "g", ""}}},
      {"only a cut line", "03/05/96\t14:0", {{"03/05/96", "14:0", "", ""}}},
      {"cut after the carriage return", "a\tb\tc\td\r", {{"a", "b", "c", "d"}}},
      {"a line end across two pieces", straddling + "\r\n", {{"a", "b", "c", "["}}},
      {"a long unended line in pieces", longLine, {{std::string(8, 'x'), "", "", ""}, {std::string(8, 'x'), "", "", ""}}},
  };
  for (const auto& k : cases) {
    testing::Rig fresh;
    WriteFile(fresh.dir.path() / "trv_lk.flt", k.file);
    fresh.console->faults.LoadFaultLog();
    std::vector<std::vector<std::string>> got;
    for (const FaultRecord& r : fresh.console->faults.FaultLog())
      got.push_back({r.date.str(), r.time.str(), r.equipment.str(), r.faultText.str()});
    EXPECT_EQ(got, k.records) << k.name;
  }
}

TEST_F(FaultFile, NoFileGivesAnEmptyLogAndAnEmptySave) {
  c.faults.LoadFaultLog();
  EXPECT_TRUE(c.faults.FaultLog().empty());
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
  // The fault log screen left its selection on the oldest record.
  c.faults.ShowFaultLogScreen();
  c.faults.SelectOlderFault();
  c.faults.SelectOlderFault();
  ASSERT_EQ(c.faults.CurrentFault(), 1u);
  c.faults.AddFaultRecord(DeviceAt(1), 18);
  ASSERT_EQ(c.faults.FaultLog().size(), 4u);
  EXPECT_EQ(c.faults.FaultLog().back().faultText, "HPA:  High Power Amplifier fault");
  EXPECT_EQ(ReadFile(file).substr(0, 10), "a\t1\tQBX\tx\r");
}

// Whether the record was to be appended or the file written whole, a
// disk that fills half-way leaves the previous file as it was: no half
// line at its end, no temporary file beside it; the records stay in memory
// and the next save that succeeds writes them all.
TEST_F(FaultFile, FailedSaveLeavesThePreviousFileWhole) {
  const std::string old = "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n"
                          "03/05/96\t14:07:10\tUnit B\tLNA:  Low Noise Amplifier fault\r\n";
  for (const bool afterDeletion : {false, true}) {
    testing::Rig fresh;
    Console& fc = *fresh.console;
    const std::filesystem::path path = fresh.dir.path() / "trv_lk.flt";
    WriteFile(path, old);
    fc.faults.LoadFaultLog();
    if (afterDeletion) fc.faults.DeleteFaultRecord(1);
    fresh.platform.failFileWritesAfterBytes = 20;  // the disk fills half-way through the save
    fc.faults.AddFaultRecord(DeviceAt(0), 11);     // monitoring goes on: no FatalError
    EXPECT_EQ(ReadFile(path), old) << afterDeletion;
    EXPECT_EQ(fc.faults.FaultLog().size(), afterDeletion ? 2u : 3u) << "the records stay in memory";
    // After a deletion the save moves the deleted record to the archive
    // first: that is where the disk fills.
    const std::filesystem::path failing = afterDeletion ? fresh.dir.path() / "trv_lk.arc" : path;
    EXPECT_EQ(fc.faults.SaveFailure(),
              std::string(afterDeletion ? "Cannot close trv_lk.arc: " : "Cannot close TRV_LK70.FLT: ") +
                  failing.string() + ": No space left on device")
        << afterDeletion;
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(fresh.dir.path())) (void)entry, ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";

    // Room again: the next record's save writes the file whole, with every
    // record the failed save kept, and the failure is over.
    fresh.platform.failFileWritesAfterBytes = -1;
    fc.faults.AddFaultRecord(DeviceAt(0), 11);
    EXPECT_FALSE(fc.faults.SaveFailing()) << afterDeletion;
    const std::string saved = ReadFile(path);
    EXPECT_EQ(static_cast<std::size_t>(std::count(saved.begin(), saved.end(), '\n')), fc.faults.FaultLog().size())
        << afterDeletion;
  }
}

ino_t InodeOf(const std::filesystem::path& p) {
  struct stat st{};
  stat(p.c_str(), &st);
  return st.st_ino;
}

void RecordHpaOfUnitA(Console& c) { c.faults.AddFaultRecord(DeviceAt(1), 18); }

constexpr const char* kHpaLine = "03/05/96\t14:07:09\tUnit A\tHPA:  High Power Amplifier fault\r\n";

// A new record is one more line at the end of the same file; only a list
// changed otherwise (a deletion) is written whole, and the exit writes only
// then. A last line the file holds without its end is ended first.
TEST_F(FaultFile, RecordsAreAppendedAndTheFileIsRewrittenOnlyAfterOtherChanges) {
  const std::string two = "a\t1\tQBX\tx\r\nb\t2\tQBX\ty\r\n";
  const struct {
    const char* name;
    std::string file;
    std::function<void(Faults&)> change;  // before the new record
    bool rewritten;
    std::string after;
  } cases[] = {
      {"complete file: appended", two, [](Faults&) {}, false, two + kHpaLine},
      {"last line without its end: ended, then appended", two + "c\t3\tQ", [](Faults&) {}, false,
       two + "c\t3\tQ\r\n" + kHpaLine},
      {"last line without its line feed", two + "c\t3\tQ\r", [](Faults&) {}, false,
       two + "c\t3\tQ\r\n" + kHpaLine},
      {"unended last line, then a deletion: rewritten whole", two + "c\t3\tQBX\tz",
       [](Faults& f) { f.DeleteFaultRecord(1); }, true, "b\t2\tQBX\ty\r\nc\t3\tQBX\tz\r\n" + std::string(kHpaLine)},
      {"a deletion: rewritten", two, [](Faults& f) { f.DeleteFaultRecord(1); }, true,
       std::string("b\t2\tQBX\ty\r\n") + kHpaLine},
      {"cleared: rewritten", two, [](Faults& f) { f.ClearFaultLog(); }, true, kHpaLine},
  };
  for (const auto& k : cases) {
    testing::Rig fresh;
    fresh.clock.startOfDay = {14, 7, 9, 0, 5, 3, 1996};
    Console& fc = *fresh.console;
    const std::filesystem::path path = fresh.dir.path() / "trv_lk.flt";
    WriteFile(path, k.file);
    const ino_t before = InodeOf(path);
    fc.faults.LoadFaultLog();
    k.change(fc.faults);
    RecordHpaOfUnitA(fc);
    EXPECT_EQ(ReadFile(path), k.after) << k.name;
    EXPECT_EQ(InodeOf(path) != before, k.rewritten) << k.name;
    // Appends alone leave nothing for the exit to write.
    const ino_t saved = InodeOf(path);
    fc.faults.SaveFaultLogAtExit();
    EXPECT_EQ(InodeOf(path), saved) << k.name;
    EXPECT_EQ(ReadFile(path), k.after) << k.name;
  }
}

// Nothing written, nothing touched: a file whose last line has no end
// stays byte for byte as it is when the console ends without a new record.
TEST_F(FaultFile, AnUnendedLastLineIsLeftAsItIsWhenNothingIsWritten) {
  const std::string text = "a\t1\tQBX\tx\r\nb\t2\tQBX\ty";
  WriteFile(file, text);
  const ino_t before = InodeOf(file);
  c.faults.LoadFaultLog();
  EXPECT_EQ(c.faults.FaultLog().size(), 2u);
  c.faults.SaveFaultLogAtExit();
  EXPECT_EQ(ReadFile(file), text);
  EXPECT_EQ(InodeOf(file), before);
}

TEST_F(FaultFile, DeletionsWithoutANewRecordAreWrittenAtTheExit) {
  WriteFile(file, "a\t1\tQBX\tx\r\nb\t2\tQBX\ty\r\n");
  c.faults.LoadFaultLog();
  c.faults.DeleteFaultRecord(2);
  EXPECT_EQ(ReadFile(file), "a\t1\tQBX\tx\r\nb\t2\tQBX\ty\r\n");  // not before the exit
  c.faults.SaveFaultLogAtExit();
  EXPECT_EQ(ReadFile(file), "a\t1\tQBX\tx\r\n");
}

// In the program the file is written by a thread of its own: recording
// returns at once, the end of the write is signalled on a descriptor, and
// the exit waits for every write.
TEST_F(FaultFile, BackgroundWritesEndUpInTheFileAndAreWaitedForAtTheExit) {
  rig.platform.backgroundFileWrites = true;
  rig.clock.startOfDay = {14, 7, 9, 0, 5, 3, 1996};
  WriteFile(file, "");
  c.faults.LoadFaultLog();
  ASSERT_GE(c.faults.SaveCompletionFd(), 0);
  for (int i = 0; i < 50; ++i) RecordHpaOfUnitA(c);
  pollfd done{c.faults.SaveCompletionFd(), POLLIN, 0};
  EXPECT_EQ(poll(&done, 1, 10'000), 1);
  c.faults.DeleteFaultRecord(1);
  c.faults.SaveFaultLogAtExit();
  EXPECT_EQ(c.faults.Writer().Pending(), 0u);
  // Once the news is taken the descriptor is quiet again: a readable one
  // would wake every later wait at once.
  EXPECT_EQ(poll(&done, 1, 0), 0);
  std::string expected;
  for (int i = 0; i < 49; ++i) expected += kHpaLine;
  EXPECT_EQ(ReadFile(file), expected);
  EXPECT_EQ(c.faults.Writer().DurableRecords(), 49u);
}

// A full log moves its oldest records to trv_lk.arc before the new one is
// added; nothing is lost on the way, and the fault log screen says where
// they went.
TEST_F(FaultFile, AFullLogMovesItsOldestRecordsToTheArchive) {
  const std::string five = "a\t1\tQBX\tx\r\nb\t2\tQBX\tx\r\nc\t3\tQBX\tx\r\nd\t4\tQBX\tx\r\ne\t5\tQBX\tx\r\n";
  const std::filesystem::path archive = rig.dir.path() / "trv_lk.arc";
  WriteFile(file, five);
  WriteFile(archive, "0\t0\tQBX\tfrom an earlier run\r\n");
  rig.clock.startOfDay = {14, 7, 9, 0, 5, 3, 1996};
  c.faults.LimitRecords(5, 3);
  c.faults.LoadFaultLog();
  RecordHpaOfUnitA(c);
  EXPECT_EQ(ReadFile(archive),
            "0\t0\tQBX\tfrom an earlier run\r\na\t1\tQBX\tx\r\nb\t2\tQBX\tx\r\nc\t3\tQBX\tx\r\n");
  EXPECT_EQ(ReadFile(file), std::string("d\t4\tQBX\tx\r\ne\t5\tQBX\tx\r\n") + kHpaLine);
  EXPECT_EQ(c.faults.FaultLog().size(), 3u);
  RecordHpaOfUnitA(c);  // and on with appends
  EXPECT_EQ(ReadFile(file), std::string("d\t4\tQBX\tx\r\ne\t5\tQBX\tx\r\n") + kHpaLine + kHpaLine);
  testing::EditSettings(c.settings, [](StoredSettings& s) { s.redundant = 1; });
  ShowScreen(c, kFaultLogScreen);
  EXPECT_EQ(rig.Text(29, 3, 66), "Older faults are kept in trv_lk.arc; this list keeps the newest 5.");

  // When the archive cannot take them, the log's file keeps them all.
  testing::Rig full;
  Console& fc = *full.console;
  const std::filesystem::path fullFile = full.dir.path() / "trv_lk.flt";
  WriteFile(fullFile, five);
  fc.faults.LimitRecords(5, 3);
  fc.faults.LoadFaultLog();
  full.platform.failFileWritesAfterBytes = 10;
  RecordHpaOfUnitA(fc);
  EXPECT_EQ(fc.faults.SaveFailure().rfind("Cannot close trv_lk.arc: ", 0), 0u) << fc.faults.SaveFailure();
  EXPECT_EQ(ReadFile(fullFile), five);
  EXPECT_EQ(ReadFile(full.dir.path() / "trv_lk.arc"), "");
}

// The archive is appended to the same way: a last line it holds without its
// end (a crash in the middle of a move, an editor) is ended before the moved
// records, never run on into the first of them.
TEST_F(FaultFile, AnUnendedArchiveLineIsEndedBeforeTheMovedRecords) {
  for (const std::string ending : {"", "\r"}) {
    testing::Rig fresh;
    Console& fc = *fresh.console;
    const std::filesystem::path archive = fresh.dir.path() / "trv_lk.arc";
    WriteFile(fresh.dir.path() / "trv_lk.flt", "a\t1\tQBX\tx\r\nb\t2\tQBX\tx\r\n");
    WriteFile(archive, "0\t0\tQBX\told" + ending);
    fc.faults.LimitRecords(2, 1);
    fc.faults.LoadFaultLog();
    RecordHpaOfUnitA(fc);
    EXPECT_EQ(ReadFile(archive), "0\t0\tQBX\told\r\na\t1\tQBX\tx\r\n") << ending.size();
  }
}

// A file larger than the log keeps (an older version's, or files joined by
// hand) sends its oldest records to the archive while it is read, so the
// list never holds more than its cap; the log's file is then written
// without them. When the archive cannot take them, the list keeps them
// all and the files stay as they were.
TEST_F(FaultFile, AFileLargerThanTheLogIsMovedToTheArchiveAsItIsRead) {
  const auto lines = [](int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) text += std::to_string(i) + "\t1\tQBX\tx\r\n";
    return text;
  };
  const std::string earlier = "0\t0\tQBX\tearlier\r\n";
  const struct {
    const char* name;
    int records;
    long long failAfterBytes;
    std::size_t kept;
    std::string log, archive;
    const char* failure;
  } cases[] = {
      // Full at 5: 0-2 go, then 3-5, then 6-8; 9-11 stay.
      {"archived", 12, -1, 3, lines(9, 12), earlier + lines(0, 9), ""},
      {"archive full", 12, 25, 12, lines(0, 12), earlier, "Cannot close trv_lk.arc: "},
      {"archive full, a file of many read blocks", 150000, 25, 150000, lines(0, 150000), earlier,
       "Cannot close trv_lk.arc: "},
  };
  for (const auto& k : cases) {
    testing::Rig fresh;
    Console& fc = *fresh.console;
    const std::filesystem::path log = fresh.dir.path() / "trv_lk.flt";
    const std::filesystem::path archive = fresh.dir.path() / "trv_lk.arc";
    WriteFile(log, lines(0, k.records));
    WriteFile(archive, earlier);
    fc.faults.LimitRecords(5, 3);
    fresh.platform.failFileWritesAfterBytes = k.failAfterBytes;
    fc.faults.LoadFaultLog();
    ASSERT_EQ(fc.faults.FaultLog().size(), k.kept) << k.name;
    EXPECT_EQ(fc.faults.FaultLog().back().date, std::to_string(k.records - 1)) << k.name;
    EXPECT_EQ(ReadFile(log), k.log) << k.name;
    EXPECT_EQ(ReadFile(archive), k.archive) << k.name;
    EXPECT_EQ(fc.faults.SaveFailure().rfind(k.failure, 0), 0u) << k.name << ": " << fc.faults.SaveFailure();
  }
}

// A record counts as saved only once the file that holds it is flushed to
// the disk: an append, a rewrite (its file before the rename, the folder
// after it), and the archive move, whose archive is flushed before the
// log's file is replaced without those records.
TEST_F(FaultFile, RecordsCountAsSavedOnlyOnceTheirFileIsOnTheDisk) {
  struct Sync { ino_t inode; off_t size; bool folder; std::size_t durable; };
  const std::string five = "a\t1\tQBX\tx\r\nb\t2\tQBX\tx\r\nc\t3\tQBX\tx\r\nd\t4\tQBX\tx\r\ne\t5\tQBX\tx\r\n";
  const struct {
    const char* name;
    std::size_t cap;  // of the log, when the file is loaded
    std::function<void(Faults&)> change;  // after loading; nullptr: no new record either
    bool rewritten, archived;
  } cases[] = {
      {"append", 100, [](Faults&) {}, false, false},
      {"rewrite", 100, [](Faults& f) { f.DeleteFaultRecord(1); }, true, false},
      {"archive move", 5, [](Faults&) {}, true, true},
      {"archive at load", 4, nullptr, true, true},
  };
  for (const auto& k : cases) {
    testing::Rig fresh;
    fresh.clock.startOfDay = {14, 7, 9, 0, 5, 3, 1996};
    Console& fc = *fresh.console;
    const std::filesystem::path log = fresh.dir.path() / "trv_lk.flt";
    const std::filesystem::path archive = fresh.dir.path() / "trv_lk.arc";
    WriteFile(log, five);
    std::vector<Sync> syncs;
    fresh.platform.fileSync = [&](int fd) {
      struct stat st{};
      fstat(fd, &st);
      syncs.push_back({st.st_ino, st.st_size, S_ISDIR(st.st_mode), fc.faults.Writer().DurableRecords()});
      return fsync(fd);
    };
    fc.faults.LimitRecords(k.cap, 2);
    fc.faults.LoadFaultLog();
    if (k.change) {
      k.change(fc.faults);
      RecordHpaOfUnitA(fc);
    }
    ASSERT_FALSE(fc.faults.SaveFailing()) << k.name;
    ASSERT_EQ(fc.faults.Writer().DurableRecords(), fc.faults.FaultLog().size()) << k.name;
    // Where the file as it now stands was flushed whole; -1: never.
    const auto flushedAt = [&syncs](const std::filesystem::path& p) {
      struct stat st{};
      if (stat(p.c_str(), &st) != 0) return -1;
      for (std::size_t i = syncs.size(); i-- > 0;)
        if (!syncs[i].folder && syncs[i].inode == st.st_ino && syncs[i].size == st.st_size) return static_cast<int>(i);
      return -1;
    };
    const int logAt = flushedAt(log);
    ASSERT_GE(logAt, 0) << k.name;
    EXPECT_LT(syncs[static_cast<std::size_t>(logAt)].durable, fc.faults.FaultLog().size())
        << k.name << ": counted first";
    if (k.rewritten) {
      const bool folderAfter = std::any_of(syncs.begin() + logAt + 1, syncs.end(), [](const Sync& y) { return y.folder; });
      EXPECT_TRUE(folderAfter) << k.name << ": the rename is not on the disk";
    }
    if (k.archived) {
      const int archiveAt = flushedAt(archive);
      ASSERT_GE(archiveAt, 0) << k.name;
      EXPECT_LT(archiveAt, logAt) << k.name << ": the log was replaced before the archive was on the disk";
    }
  }
}

TEST_F(FaultFile, UnwritableFolderIsAnOpenFailureWithItsReason) {
  rig.platform.dataDir = rig.dir.path() / "missing-folder";
  c.faults.SaveFaultLog();
  EXPECT_EQ(c.faults.SaveFailure(), "Cannot open TRV_LK70.FLT for writing: " +
                                        (rig.dir.path() / "missing-folder" / "trv_lk.flt").string() +
                                        ": No such file or directory");
}

}  // namespace
}  // namespace trv

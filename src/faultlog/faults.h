// The fault log: fault records, their list and file, and the fault log screen.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/device_kind.h"
#include "faultlog/fault_file_load.h"
#include "faultlog/fault_file_writer.h"
#include "faultlog/fault_list.h"
#include "platform/platform.h"
#include "platform/wait/wait_source.h"

namespace trv {

class Screens;
struct ColourRoles;
struct Settings;

// What the fault log tells the rooms above it and asks of them, wired by
// the composition root (the log does not know the station or the loop).
struct FaultLogHooks {
  // The id of the screen shown.
  std::function<int()> screenShown;
  // Draws the fault log screen anew, through the one way a screen is entered.
  std::function<void()> showFaultLogScreen;
  // The screen's size in pixels (width, height), as the display was set up.
  std::function<std::pair<int, int>()> screenSize;
  // A record from a device's reply was added: news for the station.
  std::function<void(const FaultRecord& record, int device, int field)> recorded;
  // The operator cleared the log of this many records.
  std::function<void(std::size_t records)> cleared;
  // Another room's lasting problem for row 30 ("" when none); the log's
  // own failure comes first.
  std::function<std::string()> otherNotice;
};

// The system's reason at the end of a file message, without the path.
std::string ReasonOfFileMessage(const std::string& message);

// The fault text of a device and status field (its kind's), or "" when
// none; by position (0..2) for those that count devices.
const char* FaultTextOf(const Device& device, int field);
const char* FaultTextOf(int device, int field);

// A wait source: the writer's completion descriptor joins the one wait.
class Faults : public WaitSource {
 public:
  Faults(Platform& platform, Screens& screens, const Settings& settings, const ColourRoles& colours,
         FaultLogHooks hooks)
      : platform_(platform), screens_(screens), settings_(settings), colours_(colours), hooks_(std::move(hooks)) {}
  ~Faults() override;
  Faults(const Faults&) = delete;
  Faults& operator=(const Faults&) = delete;

  // The log keeps at most MaxFaultRecords records (about 115 MB of memory,
  // a 0.15 s load). A fault that finds it full first moves the oldest
  // ArchivedAtOnce records to the archive file trv_lk.arc (same format,
  // oldest first, only ever appended to); the fault log screen then says
  // where they are. Tests lower both, before the log is loaded.
  std::size_t MaxFaultRecords() const { return maxFaultRecords_; }
  std::size_t ArchivedAtOnce() const { return archivedAtOnce_; }
  void LimitRecords(std::size_t maxFaultRecords, std::size_t archivedAtOnce) {
    maxFaultRecords_ = maxFaultRecords;
    archivedAtOnce_ = archivedAtOnce;
  }

  // The records, oldest first. Positions count from 1 (the oldest);
  // position 0 plays the part of the ring's fixed head element.
  const FaultList& FaultLog() const { return faultLog_; }
  // The fault log screen's place in the list: the selected record's
  // position, how many there are, the newest one shown and the selected
  // one's number on the screen.
  std::size_t CurrentFault() const { return currentFault_; }
  int FaultCount() const { return faultCount_; }
  int TopFault() const { return topFault_; }
  int SelectedFault() const { return selectedFault_; }

  // ---- Records and file ----
  // A new record goes to the end of the list and is appended to the file
  // as one line; the whole file is rewritten only when the list changed
  // otherwise since the file was last written whole. The record names the
  // device whose reply raised the indicator at that status field.
  void AddFaultRecord(const Device& device, int field);
  // A record made elsewhere (a tool's or a test's), added as a new fault's
  // is, without the news a new fault sends the station.
  void AddRecord(const FaultRecord& record);
  // Reads trv_lk.flt into the list before it returns (tests, tools).
  void LoadFaultLog();
  // Starts reading trv_lk.flt into the list, away from the console's thread
  // where file work is done in the background. Until the whole file is in
  // (CheckLoad), new records wait in the list and nothing is written to
  // the file: an append before the file's end has been found could land
  // in the middle of what is being read.
  void StartLoadingFaultLog();
  bool Loading() const { return load_ != nullptr; }
  // At every main loop pass: takes a finished load; while one runs, keeps
  // its progress on the fault log screen.
  void CheckLoad();
  // Takes the load's records (wait: once the file has been read to its
  // end); records added meanwhile follow them and are written to the file.
  void FinishLoading(bool wait);
  // At start, before the load: finishes a move to the archive that a
  // crash left half done (archive_move.h); a problem is shown as a save
  // failure is.
  void FinishArchiveMove();
  // Rewrites the whole file from the list (in the background where the
  // platform allows).
  void SaveFaultLog();
  // The end of the program: the file is rewritten if anything but appends
  // changed the list, and every write is waited for.
  void SaveFaultLogAtExit();
  // Takes the file writer's outcomes; a failed write is noted
  // (SaveFailure) and shown, and monitoring goes on.
  void CheckSaves();
  // Readable when the file writer has finished something (-1: none).
  int SaveCompletionFd() const { return writer_.CompletionFd(); }
  // WaitSource: the descriptor is emptied by the wait that saw it (any
  // wait, also one inside a search), and the news is taken by the main
  // loop's next pass (CheckSaves), on the console's thread.
  void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) override;
  void Serve(const pollfd* fds, std::size_t count) override;
  // The file no longer matches the list line for line.
  bool FileNeedsRewrite() const { return rewriteNeeded_; }
  const FaultFileWriter& Writer() const { return writer_; }
  void CountFaults();
  // F8 and F9: the records go to the archive file (a move, as the cap's),
  // then the log's file is written without them; nothing the operator
  // clears is destroyed.
  void DeleteFaultRecord(std::size_t position);
  void ClearFaultLog();

  // ---- Fault log screen ----
  void ShowFaultLogScreen();
  void SelectNewerFault();
  void SelectOlderFault();
  void ClearSelectedFault();
  void ClearAllFaults();
  void DrawFaultLogFrame();
  void DrawFaultLogBoxes();
  // Below the key lines: where older records went, when any did.
  void DrawArchiveNotice();
  void DrawFaultList();
  // "loading N of M" (lines of the file) where the list will stand.
  void DrawLoadProgress();
  void DrawFaultLine(int number, const FaultRecord& record);
  void HighlightSelectedFault();
  void UnhighlightSelectedFault();

  // ---- A save that failed ----
  // The last failure: the file message with the path and the system's
  // reason; empty once a save has succeeded.
  const std::string& SaveFailure() const { return saveFailure_; }
  bool SaveFailing() const { return !saveFailure_.empty(); }
  // message: the file message with the path and the system's reason.
  void NoteSaveFailure(const std::string& message);
  void NoteSaveSuccess();
  // Keeps the failure on the screen (row 30, in the fault colour) while it
  // lasts, also after a screen is drawn anew; called at every main loop pass.
  void ShowSaveFailure();

  // ---- Records not on the disk ----
  // Records of the list the file does not hold (after a failed save; all
  // of them the newest). Exact once the writer is idle.
  std::size_t UnsavedRecords() const;
  // Those records in the file's own line format, one "\n"-ended line each,
  // for a place that keeps them when the disk does not (standard error).
  std::string UnsavedRecordLines() const;
  // F7 (at nowNs, monotonic): whether the program may end. Every record is
  // on the disk after a last save, or F7 came again within 5 s of a
  // refusal; otherwise it is refused, and row 30 says how many records and
  // why for the next 5 s.
  static constexpr int64_t kEndAnywayNs = 5'000'000'000;
  bool MayEndNow(int64_t nowNs);

 private:
  // Adds a record; one from a device's reply (device not nullptr) is news
  // for the station.
  void Append(const FaultRecord& record, const Device* device, int field);
  bool FaultLogScreenShown() const;
  FaultFileWriter::Target FileTarget() const;
  FaultFileWriter::Target ArchiveTarget() const;
  // Moves the oldest records to the archive file; the log's file is
  // rewritten without them once they are there.
  void ArchiveOldestRecords();
  void HandleOutcome(FaultFileOutcome& outcome);

  Platform& platform_;
  Screens& screens_;
  const Settings& settings_;
  const ColourRoles& colours_;
  FaultLogHooks hooks_;
  std::size_t maxFaultRecords_ = 2'000'000;
  std::size_t archivedAtOnce_ = 1'000'000;
  FaultList faultLog_;
  std::size_t currentFault_ = 0;
  int faultCount_ = 0;
  int topFault_ = 0;
  int selectedFault_ = 0;
  std::string saveFailure_;
  // The last F7 refused (monotonic; -1: none) and the records it found
  // not on the disk.
  int64_t endRefusedNs_ = -1;
  std::size_t endRefusedRecords_ = 0;
  bool saveNoticeShown_ = false;
  // Records added since the start; each job handed to the writer carries
  // the count, so that the writer's durable mark tells what is on disk.
  std::size_t addedTotal_ = 0;
  FaultFileWriter writer_;
  // Set by deletions, by a missing file and by a failed write: the next
  // save writes the file whole.
  bool rewriteNeeded_ = true;
  // Records that must go to the archive before the log's file is written
  // again, each with the positions it had in that file (F8 and F9 keep
  // theirs until the next save, which writes the file, as the cap's move
  // and a start's do at once). The archive job takes them over (the
  // writer's thread then lets go of their memory, not the console's); a
  // failed one hands them back, so that they are tried again, never
  // skipped.
  struct PendingMove {
    FaultList::Snapshot records;
    MoveRanges moved;  // in the file as last written; empty: not known
    std::optional<uint64_t> archiveSize;  // given by a start that began the move
  };
  std::vector<PendingMove> pendingMoves_;
  // The jobs on their way, one entry each: what to hand back on failure.
  std::deque<std::vector<PendingMove>> movesInFlight_;
  // Queues a deletion of records that were at list positions [from, to).
  void QueueMove(FaultList::Snapshot records, std::size_t from, std::size_t to);
  // Whether the positions the file's records have can be told from the
  // list and the queued deletions (the file as last written, less them).
  bool FilePositionsKnown() const;
  // Queues the move of records (positions [from, to) of the log's file)
  // and starts it at once.
  void MoveToArchive(FaultList::Snapshot records, std::size_t from, std::size_t to);
  // The reading of the file at start, while it runs.
  std::unique_ptr<FaultFileLoad> load_;
  std::string loadProgressShown_;
};

}  // namespace trv

// The fault log's file, trv_lk.flt: one tab-separated line per record,
// oldest first.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "core/data_file.h"
#include "core/fatal_error.h"
#include "faultlog/fault_file_load.h"
#include "faultlog/fault_file_parser.h"
#include "faultlog/archive_move.h"
#include "faultlog/faults.h"
#include "faultlog/file_append.h"
#include "core/settings.h"
#include "platform/system_log/system_log.h"

namespace trv {

namespace {

constexpr const char* kFileName = "trv_lk.flt";
constexpr const char* kArchiveName = "trv_lk.arc";

}  // namespace

FaultFileWriter::Target Faults::FileTarget() const {
  return {platform_.dataDir / kFileName, platform_.failFileWritesAfterBytes, platform_.fileWriteStall,
          platform_.fileSync};
}

FaultFileWriter::Target Faults::ArchiveTarget() const {
  return {platform_.dataDir / kArchiveName, platform_.failFileWritesAfterBytes, platform_.fileWriteStall,
          platform_.fileSync};
}

void Faults::LoadFaultLog() {
  StartLoadingFaultLog();
  FinishLoading(/*wait=*/true);
}

void Faults::StartLoadingFaultLog() {
  if (platform_.backgroundFileWrites) writer_.StartBackground();
  const std::filesystem::path path = platform_.dataDir / kFileName;
  DataFileOpening opening = OpenDataFileForReading(path);
  if (opening.state == DataFileState::kRefused) FatalError(opening.refusal);
  if (opening.state == DataFileState::kMissing) {
    rewriteNeeded_ = true;  // the first save creates the file whole
    return;                 // no log yet: start empty, no message
  }
  rewriteNeeded_ = false;
  FaultFileLoadSettings settings{opening.fd,        maxFaultRecords_,        archivedAtOnce_,
                                 ArchiveTarget(),   platform_.fileLoadStall, platform_.dataDir,
                                 platform_.fileSync};
  load_ = std::make_unique<FaultFileLoad>(std::move(settings), platform_.backgroundFileWrites);
}

void Faults::CheckLoad() {
  if (!load_) return;
  if (load_->Done()) {
    FinishLoading(/*wait=*/false);
    return;
  }
  if (FaultLogScreenShown()) DrawLoadProgress();
}

void Faults::FinishLoading(bool wait) {
  if (!load_ || (!wait && !load_->Done())) return;
  FaultFileLoadOutcome loaded = load_->Take();
  load_.reset();
  const std::filesystem::path path = platform_.dataDir / kFileName;
  if (loaded.outOfMemory) FatalError("out of memory");
  if (loaded.readFailed) FileError("Cannot close TRV_LK70.FLT", path, loaded.error);
  // Faults recorded while the file was read come after its records.
  FaultList recordedMeanwhile = std::move(faultLog_);
  faultLog_ = std::move(loaded.records);
  std::string meanwhileText;
  try {
    for (std::size_t i = 0; i < recordedMeanwhile.size(); ++i) faultLog_.AppendLine(recordedMeanwhile.LineAt(i));
    AppendFileText(recordedMeanwhile.TakeSnapshot(), 0, recordedMeanwhile.size(), meanwhileText);
  } catch (const std::bad_alloc&) {
    FatalError("out of memory");
  }
  currentFault_ = faultLog_.size();
  if (loaded.archived > 0) {
    // The archive's text is on its way to the disk; its flush comes first
    // in the save that writes the log's file without those records, so
    // that a crash leaves them in both files, never in neither, and the
    // note lets the next start finish the move.
    PendingMove move;
    move.archiveSize = loaded.archiveStart;
    move.moved = {{0, loaded.archived}};
    pendingMoves_.push_back(std::move(move));
    rewriteNeeded_ = true;
  }
  if (!pendingMoves_.empty()) {
    SaveFaultLog();  // the records recorded meanwhile are in the rewrite
  } else if (!meanwhileText.empty()) {
    writer_.Append(FileTarget(), std::move(meanwhileText), faultLog_.size());
    CheckSaves();
  }
  if (!loaded.archiveFailure.empty()) NoteSaveFailure(loaded.archiveFailure);
  // The list takes the place of the progress line: the screen is drawn
  // anew, as entering it does.
  if (FaultLogScreenShown() && hooks_.showFaultLogScreen) hooks_.showFaultLogScreen();
}

void Faults::SaveFaultLog() {
  FinishLoading(/*wait=*/true);  // the file is written whole only from the whole log
  if (platform_.backgroundFileWrites) writer_.StartBackground();
  if (!pendingMoves_.empty()) {
    // One job: the archive first, then the log's file without those
    // records, so that one note describes the whole move.
    std::vector<FaultList::Snapshot> records;
    ArchiveMoveNote note;
    bool archiveSizeGiven = false;
    for (PendingMove& move : pendingMoves_) {
      records.push_back(std::move(move.records));
      move.records = FaultList::Snapshot{};
      note.moved.insert(note.moved.end(), move.moved.begin(), move.moved.end());
      if (move.archiveSize && !archiveSizeGiven) {
        note.archiveSize = *move.archiveSize;
        archiveSizeGiven = true;
      }
    }
    writer_.ArchiveAndRewrite(ArchiveTarget(), std::move(records), FileTarget(), faultLog_.TakeSnapshot(), note,
                              archiveSizeGiven);
    movesInFlight_.push_back(std::move(pendingMoves_));
    pendingMoves_.clear();
  } else {
    writer_.Rewrite(FileTarget(), faultLog_.TakeSnapshot());
  }
  rewriteNeeded_ = false;
  CheckSaves();
}

void Faults::FinishArchiveMove() {
  const MoveRecovery recovery = trv::FinishArchiveMove(platform_.dataDir, platform_.fileSync);
  if (!recovery.problem.empty()) {
    NoteSaveFailure(recovery.problem);
    if (SystemLog* log = platform_.systemLog) log->Write(LogLevel::Warning, recovery.problem);
  } else if (recovery.noteFound) {
    if (SystemLog* log = platform_.systemLog)
      log->Write(LogLevel::Notice, "a move to trv_lk.arc cut short was finished (" +
                                       std::to_string(recovery.appended) + " records appended now, " +
                                       std::to_string(recovery.removed) + " taken out of trv_lk.flt)");
  }
}

void Faults::SaveFaultLogAtExit() {
  FinishLoading(/*wait=*/true);
  if (rewriteNeeded_) SaveFaultLog();
  writer_.WaitUntilIdle();
  CheckSaves();
}

Faults::~Faults() { platform_.wait.RemoveWaitSource(this); }

bool Faults::FaultLogScreenShown() const { return hooks_.screenShown && hooks_.screenShown() == kFaultLogScreen; }

void Faults::AddToWait(std::vector<pollfd>& fds, int64_t& /*wakeNs*/) {
  if (writer_.CompletionFd() >= 0) fds.push_back(pollfd{writer_.CompletionFd(), POLLIN, 0});
  if (load_ && load_->EventFd() >= 0) fds.push_back(pollfd{load_->EventFd(), POLLIN, 0});
}

void Faults::Serve(const pollfd* fds, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if ((fds[i].revents & POLLIN) == 0) continue;
    if (fds[i].fd == writer_.CompletionFd()) writer_.ClearCompletionFd();
    if (load_ && fds[i].fd == load_->EventFd()) load_->ClearEventFd();
  }
}

void Faults::CheckSaves() {
  if (!writer_.HasOutcomes()) return;
  for (FaultFileOutcome& outcome : writer_.TakeOutcomes()) HandleOutcome(outcome);
}

void Faults::HandleOutcome(FaultFileOutcome& outcome) {
  if (outcome.archiving && !movesInFlight_.empty()) {
    std::vector<PendingMove> moves = std::move(movesInFlight_.front());
    movesInFlight_.pop_front();
    if (!outcome.archiveWritten) {
      // Tried again with the next save. Where the records were in the
      // log's file is no longer known for sure: a crash in the retry is
      // finished by what the archive then holds.
      for (std::size_t i = 0; i < moves.size() && i < outcome.unarchived.size(); ++i) {
        moves[i].records = std::move(outcome.unarchived[i]);
        moves[i].moved.clear();
        pendingMoves_.push_back(std::move(moves[i]));
      }
    }
  }
  if (outcome.ok) {
    // Only a whole file written since the failure ends it: an append that
    // was already on its way leaves the file short of the failed records.
    if (!rewriteNeeded_) NoteSaveSuccess();
    return;
  }
  // The file may now lack records the list holds: the next save writes it
  // whole. Monitoring goes on; the failure is shown until a save succeeds,
  // and every new record and the end of the program try again.
  rewriteNeeded_ = true;
  NoteSaveFailure(outcome.message);
}

}  // namespace trv

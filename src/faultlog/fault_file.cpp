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

#include "core/console.h"
#include "core/data_file.h"
#include "core/fatal_error.h"
#include "faultlog/fault_file_parser.h"
#include "faultlog/archive_move.h"
#include "faultlog/file_append.h"

namespace trv {

namespace {

constexpr const char* kFileName = "trv_lk.flt";
constexpr const char* kArchiveName = "trv_lk.arc";
// The file is read in blocks of this size.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
// A file larger than the log keeps sends its oldest records to the archive
// in steps of at most this many as it is read (some 3 MB of text each).
constexpr std::size_t kLoadArchiveStep = 65536;

}  // namespace

FaultFileWriter::Target Faults::FileTarget() const {
  return {c_.platform.dataDir / kFileName, c_.platform.failFileWritesAfterBytes, c_.platform.fileWriteStall,
          c_.platform.fileSync};
}

FaultFileWriter::Target Faults::ArchiveTarget() const {
  return {c_.platform.dataDir / kArchiveName, c_.platform.failFileWritesAfterBytes, c_.platform.fileWriteStall,
          c_.platform.fileSync};
}

void Faults::LoadFaultLog() {
  if (c_.platform.backgroundFileWrites) writer_.StartBackground();
  const std::filesystem::path path = c_.platform.dataDir / kFileName;
  DataFileOpening opening = OpenDataFileForReading(path);
  if (opening.state == DataFileState::kRefused) FatalError(opening.refusal);
  if (opening.state == DataFileState::kMissing) {
    rewriteNeeded_ = true;  // the first save creates the file whole
    return;                 // no log yet: start empty, no message
  }
  const int fd = opening.fd;
  rewriteNeeded_ = false;
  bool readFailed = false;
  std::string archiveFailure;
  try {
    const std::size_t archived = ReadFaultFile(fd, true, readFailed, archiveFailure);
    if (!archiveFailure.empty()) {
      // The archive could not take them: the log keeps every record, as
      // the file does, and says why.
      FaultLog.clear();
      readFailed = lseek(fd, 0, SEEK_SET) != 0;
      if (!readFailed) ReadFaultFile(fd, false, readFailed, archiveFailure);
      if (archiveStart_) RemoveMoveNote(c_.platform.dataDir, c_.platform.fileSync);  // taken back
    } else if (archived > 0) {
      // The archive's text is on its way to the disk; its flush comes
      // first in the save that writes the log's file without those
      // records, so that a crash leaves them in both files, never in
      // neither, and the note lets the next start finish the move.
      PendingMove move;
      move.archiveSize = archiveStart_;
      move.moved = {{0, archived}};
      pendingMoves_.push_back(std::move(move));
      rewriteNeeded_ = true;
    }
  } catch (const std::bad_alloc&) {
    close(fd);
    FatalError("out of memory");
  }
  CurrentFault = FaultLog.size();
  if (close(fd) != 0 || readFailed) FileError("Cannot close TRV_LK70.FLT", path, errno);
  if (!pendingMoves_.empty()) SaveFaultLog();
  if (!archiveFailure.empty()) NoteSaveFailure(archiveFailure);
}

std::size_t Faults::ReadFaultFile(int fd, bool archiving, bool& readFailed, std::string& archiveFailure) {
  std::unique_ptr<char[]> buffer(new char[kReadBlock]);
  FaultFileParser parser(FaultLog);
  const FaultFileWriter::Target archiveTarget = ArchiveTarget();
  std::unique_ptr<FileAppend> archive;
  std::size_t archived = 0;
  std::string text;
  if (archiving) {
    const std::size_t step = std::clamp<std::size_t>(ArchivedAtOnce, 1, kLoadArchiveStep);
    parser.WhenFull(MaxFaultRecords, [&, step] {
      if (!archiveFailure.empty()) return;  // nothing more goes there
      if (!archive) {
        // The note comes before the archive's first byte: a crash in the
        // middle of the load's move is finished by the next start.
        ArchiveMoveNote note;
        note.archiveSize = FileSizeOf(archiveTarget.file);
        note.oldest = true;
        if (!WriteMoveNote(c_.platform.dataDir, note, c_.platform.fileSync, archiveFailure)) return;
        archiveStart_ = note.archiveSize;
        archive = std::make_unique<FileAppend>(archiveTarget);
        if (!archive->Open()) {
          archiveFailure = archive->Failure();
          return;
        }
      }
      const std::size_t count = std::min(step, FaultLog.size());
      text.clear();
      AppendFileText(FaultLog.TakeSnapshotOfOldest(count), 0, count, text);
      if (!archive->Write(text)) {
        archive->Finish();  // takes the archive back to where it was
        archiveFailure = archive->Failure();
        return;
      }
      FaultLog.DropOldest(count);
      archived += count;
    });
  }
  for (;;) {
    const ssize_t n = read(fd, buffer.get(), kReadBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      readFailed = n < 0;
      break;
    }
    parser.Feed(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
    if (archiving && !archiveFailure.empty()) return archived;  // read again, keeping every record
  }
  // A last line without its end is a record too; the next append ends it
  // first (FileAppend), and until then the file stays as it is.
  parser.Finish();
  if (archive && archiveFailure.empty() && !archive->Finish(/*sync=*/false)) archiveFailure = archive->Failure();
  return archived;
}

void Faults::SaveFaultLog() {
  if (c_.platform.backgroundFileWrites) writer_.StartBackground();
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
    writer_.ArchiveAndRewrite(ArchiveTarget(), std::move(records), FileTarget(), FaultLog.TakeSnapshot(), note,
                              archiveSizeGiven);
    movesInFlight_.push_back(std::move(pendingMoves_));
    pendingMoves_.clear();
  } else {
    writer_.Rewrite(FileTarget(), FaultLog.TakeSnapshot());
  }
  rewriteNeeded_ = false;
  CheckSaves();
}

void Faults::FinishArchiveMove() {
  const MoveRecovery recovery = trv::FinishArchiveMove(c_.platform.dataDir, c_.platform.fileSync);
  if (!recovery.problem.empty()) {
    NoteSaveFailure(recovery.problem);
    if (SystemLog* log = c_.platform.systemLog) log->Write(LogLevel::Warning, recovery.problem);
  } else if (recovery.noteFound) {
    if (SystemLog* log = c_.platform.systemLog)
      log->Write(LogLevel::Notice, "a move to trv_lk.arc cut short was finished (" +
                                       std::to_string(recovery.appended) + " records appended now, " +
                                       std::to_string(recovery.removed) + " taken out of trv_lk.flt)");
  }
}

void Faults::SaveFaultLogAtExit() {
  if (rewriteNeeded_) SaveFaultLog();
  writer_.WaitUntilIdle();
  CheckSaves();
}

Faults::~Faults() { c_.serial().RemoveWaitSource(this); }

void Faults::AddToWait(std::vector<pollfd>& fds, int64_t& /*wakeNs*/) {
  if (writer_.CompletionFd() >= 0) fds.push_back(pollfd{writer_.CompletionFd(), POLLIN, 0});
}

void Faults::Serve(const pollfd* fds, std::size_t count) {
  if (count > 0 && (fds[0].revents & POLLIN)) writer_.ClearCompletionFd();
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

// The fault log's file, trv_lk.flt: one tab-separated line per record,
// oldest first.
#include <sys/stat.h>
#include <unistd.h>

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

namespace trv {

namespace {

constexpr const char* kFileName = "trv_lk.flt";
constexpr const char* kArchiveName = "trv_lk.arc";
// The file is read in blocks of this size.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
// A typical line, for sizing the list's index before loading.
constexpr std::size_t kTypicalLineBytes = 50;

}  // namespace

FaultFileWriter::Target Faults::FileTarget() const {
  return {c_.platform.dataDir / kFileName, c_.platform.failFileWritesAfterBytes, c_.platform.fileWriteStall};
}

FaultFileWriter::Target Faults::ArchiveTarget() const {
  return {c_.platform.dataDir / kArchiveName, c_.platform.failFileWritesAfterBytes, c_.platform.fileWriteStall};
}

void Faults::LoadFaultLog() {
  if (c_.platform.backgroundFileWrites) writer_.StartBackground();
  const std::filesystem::path path = c_.platform.dataDir / kFileName;
  DataFileOpening opening = OpenDataFileForReading(path);
  if (opening.state == DataFileState::kRefused) FatalError(opening.refusal);
  if (opening.state == DataFileState::kMissing) {
    rewriteNeeded_ = true;  // the first save creates the file whole
    lineEndOwed_.clear();
    return;                 // no log yet: start empty, no message
  }
  const int fd = opening.fd;
  rewriteNeeded_ = false;
  struct stat st{};
  if (fstat(fd, &st) == 0 && st.st_size > 0)
    FaultLog.Reserve(static_cast<std::size_t>(st.st_size) / kTypicalLineBytes + 1);

  std::unique_ptr<char[]> buffer;
  bool readFailed = false;
  try {
    buffer.reset(new char[kReadBlock]);
    FaultFileParser parser(FaultLog);
    for (;;) {
      const ssize_t n = read(fd, buffer.get(), kReadBlock);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        readFailed = n < 0;
        break;
      }
      parser.Feed(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
    }
    lineEndOwed_ = parser.Finish();
  } catch (const std::bad_alloc&) {
    close(fd);
    FatalError("out of memory");
  }
  CurrentFault = FaultLog.size();
  if (close(fd) != 0 || readFailed) FileError("Cannot close TRV_LK70.FLT", path, errno);
}

void Faults::SaveFaultLog() {
  if (c_.platform.backgroundFileWrites) writer_.StartBackground();
  if (archivePending_) {
    // One job: the archive first, then the log's file without those
    // records.
    writer_.ArchiveAndRewrite(ArchiveTarget(), archiveSnapshot_, FileTarget(), FaultLog.TakeSnapshot());
  } else {
    writer_.Rewrite(FileTarget(), FaultLog.TakeSnapshot());
  }
  rewriteNeeded_ = false;
  lineEndOwed_.clear();  // every line is written whole
  CheckSaves();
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
  for (const FaultFileOutcome& outcome : writer_.TakeOutcomes()) HandleOutcome(outcome);
}

void Faults::HandleOutcome(const FaultFileOutcome& outcome) {
  if (outcome.archiveWritten && archivePending_) {
    archivePending_ = false;
    archiveSnapshot_ = FaultList::Snapshot{};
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

#include "faultlog/fault_file_writer.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/atomic_file.h"
#include "core/data_file.h"
#include "faultlog/fault_file_parser.h"
#include "faultlog/file_append.h"

namespace trv {

namespace {

constexpr const char* kOpenFailure = "Cannot open TRV_LK70.FLT for writing";
constexpr const char* kCloseFailure = "Cannot close TRV_LK70.FLT";

FaultFileOutcome Failure(std::string message) {
  FaultFileOutcome outcome;
  outcome.ok = false;
  outcome.message = std::move(message);
  return outcome;
}

FaultFileOutcome Success(std::size_t records) {
  FaultFileOutcome outcome;
  outcome.records = records;
  return outcome;
}

// An ordinary failure: the message with the file and the system's reason
// (errno as the failing call left it, on this thread).
FaultFileOutcome Failure(const std::string& message, const std::filesystem::path& file, int error) {
  return Failure(message + ": " + file.string() + ": " + std::strerror(error != 0 ? error : EIO));
}

}  // namespace

FaultFileWriter::FaultFileWriter() = default;

FaultFileWriter::~FaultFileWriter() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  if (eventFd_ >= 0) close(eventFd_);
}

void FaultFileWriter::StartBackground() {
  if (!background_) {
    eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd_ < 0) return;  // no descriptor: the jobs run in the caller's thread
    background_ = true;
    // Signals (Ctrl+C, a hang-up, a second one to end at once) are for the
    // console's thread, whose poll() they must wake: the writer's thread
    // starts with them all blocked.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    thread_ = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
}

void FaultFileWriter::Append(const Target& target, std::string lines, std::size_t recordsAfter) {
  Job job;
  job.target = target;
  job.lines = std::move(lines);
  job.recordsAfter = recordsAfter;
  Submit(std::move(job));
}

void FaultFileWriter::Rewrite(const Target& target, FaultList::Snapshot snapshot) {
  Job job;
  job.target = target;
  job.rewrite = true;
  job.recordsAfter = snapshot.size();
  job.snapshot = std::move(snapshot);
  Submit(std::move(job));
}

void FaultFileWriter::ArchiveAndRewrite(const Target& archive, std::vector<FaultList::Snapshot> archived,
                                        const Target& target,
                                        FaultList::Snapshot snapshot, ArchiveMoveNote note, bool archiveSizeGiven) {
  Job job;
  job.target = target;
  job.rewrite = true;
  job.recordsAfter = snapshot.size();
  job.snapshot = std::move(snapshot);
  job.archive = true;
  job.archiveTarget = archive;
  job.archived = std::move(archived);
  job.note = std::move(note);
  job.archiveSizeGiven = archiveSizeGiven;
  Submit(std::move(job));
}

void FaultFileWriter::Submit(Job job) {
  job.mark = mark_;
  if (!background_) {
    std::deque<Job> batch;
    batch.push_back(std::move(job));
    DoBatch(batch);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void FaultFileWriter::ClearCompletionFd() {
  if (eventFd_ < 0) return;
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(eventFd_, &count, sizeof count);
}

std::vector<FaultFileOutcome> FaultFileWriter::TakeOutcomes() {
  // The descriptor is emptied together with the list, under the lock, so
  // that it is never left readable with nothing to take (which would wake
  // every wait at once).
  std::lock_guard<std::mutex> lock(mutex_);
  if (eventFd_ >= 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(eventFd_, &count, sizeof count);
  }
  hasOutcomes_.store(false, std::memory_order_release);
  return std::move(outcomes_);
}

std::size_t FaultFileWriter::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size() + inFlight_;
}

void FaultFileWriter::WaitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && inFlight_ == 0; });
}

void FaultFileWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left to write
    // Everything waiting goes in one batch: many records that arrived
    // while the disk was busy cost one write and one fsync.
    std::deque<Job> batch;
    batch.swap(queue_);
    inFlight_ = batch.size();
    lock.unlock();
    DoBatch(batch);
    batch.clear();  // snapshots are let go outside the lock
    lock.lock();
    inFlight_ = 0;
    if (queue_.empty()) idle_.notify_all();
  }
}

void FaultFileWriter::DoBatch(std::deque<Job>& batch) {
  // A rewrite holds every record of the jobs before it, except those an
  // archiving job moves to the archive file.
  std::size_t first = 0;
  for (std::size_t i = 0; i < batch.size(); ++i)
    if (batch[i].rewrite) first = i;
  for (std::size_t i = 0; i < first; ++i)
    if (batch[i].archive) {
      first = i;
      break;
    }
  // Appends in a row to the same file go out together.
  std::string lines;
  std::size_t recordsAfter = 0;
  std::size_t appendMark = 0;
  const Target* appendTarget = nullptr;
  auto flushAppends = [&] {
    if (appendTarget != nullptr) {
      FaultFileOutcome outcome =
          DoAppend(*appendTarget, [&lines](const auto& write) { return write(lines); }, recordsAfter);
      outcome.mark = appendMark;
      Report(std::move(outcome));
    }
    appendTarget = nullptr;
    lines.clear();
  };
  for (std::size_t i = first; i < batch.size(); ++i) {
    Job& job = batch[i];
    if (appendTarget != nullptr && (job.rewrite || job.target.file != appendTarget->file ||
                                    job.target.failAfterBytes != appendTarget->failAfterBytes))
      flushAppends();
    if (job.rewrite) {
      const std::filesystem::path folder = job.target.file.parent_path();
      if (job.archive) {
        constexpr std::size_t kRecordsPerWrite = 16384;
        // The note first: what is moved, from where, and what the log's
        // file is once it is done.
        ArchiveMoveNote note = job.note;
        if (!job.archiveSizeGiven) note.archiveSize = FileSizeOf(job.archiveTarget.file);
        TextHash hash;
        std::string text;
        for (std::size_t from = 0; from < job.snapshot.size(); from += kRecordsPerWrite) {
          text.clear();
          AppendFileText(job.snapshot, from, std::min(job.snapshot.size(), from + kRecordsPerWrite), text);
          hash.Add(text);
          note.logSize += text.size();
        }
        note.logKnown = true;
        note.logHash = hash.Value();
        std::string noteFailure;
        FaultFileOutcome outcome;
        if (!WriteMoveNote(folder, note, job.target.sync, noteFailure)) {
          outcome = Failure(noteFailure);
        } else {
          const std::vector<FaultList::Snapshot>& pieces = job.archived;
          outcome = DoAppend(
              job.archiveTarget,
              [&pieces](const auto& write) {
                std::string text;
                for (const FaultList::Snapshot& archived : pieces)
                  for (std::size_t from = 0; from < archived.size(); from += kRecordsPerWrite) {
                    text.clear();
                    AppendFileText(archived, from, std::min(archived.size(), from + kRecordsPerWrite), text);
                    if (!write(text)) return false;
                  }
                return true;
              },
              0);
          // A failed append is taken back: unless the archive holds
          // records of this move from before (a start's), nothing moved.
          if (!outcome.ok) {
            if (FileSizeOf(job.archiveTarget.file) == note.archiveSize && !noteKept_)
              RemoveMoveNote(folder, job.target.sync);
            else
              noteKept_ = true;
          }
        }
        outcome.archiving = true;
        if (!outcome.ok) {
          outcome.unarchived = std::move(job.archived);
          Report(std::move(outcome));  // the log's file keeps every record
          continue;
        }
      }
      FaultFileOutcome outcome = DoRewrite(job.target, job.snapshot);
      if (job.archive) noteKept_ = true;
      // The log's file no longer holds the moved records: the move is done.
      if (outcome.ok && noteKept_) {
        RemoveMoveNote(folder, job.target.sync);
        noteKept_ = false;
      }
      outcome.archiving = outcome.archiveWritten = job.archive;
      outcome.mark = job.mark;
      outcome.wholeFile = true;
      Report(std::move(outcome));
      continue;
    }
    lines += job.lines;
    recordsAfter = job.recordsAfter;
    appendMark = job.mark;
    appendTarget = &job.target;
  }
  flushAppends();
}

void FaultFileWriter::Report(FaultFileOutcome outcome) {
  if (outcome.ok) durable_.store(outcome.records, std::memory_order_release);
  if (!outcome.ok) {
    brokenSinceRewrite_ = true;
  } else if (outcome.wholeFile || !brokenSinceRewrite_) {
    brokenSinceRewrite_ = false;
    durableMark_.store(outcome.mark, std::memory_order_release);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  outcomes_.push_back(std::move(outcome));
  hasOutcomes_.store(true, std::memory_order_release);
  if (eventFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(eventFd_, &one, sizeof one);
  }
}

FaultFileOutcome FaultFileWriter::DoAppend(const Target& target, const Producer& produce,
                                           std::size_t recordsAfter) {
  FileAppend out(target);
  if (!out.Open()) return Failure(out.Failure());
  const bool written = produce([&out](std::string_view text) { return out.Write(text); });
  if (!out.Finish() || !written) return Failure(out.Failure());
  return Success(recordsAfter);
}

FaultFileOutcome FaultFileWriter::DoRewrite(const Target& target, const FaultList::Snapshot& snapshot) {
  if (target.stall) target.stall();
  AtomicFile out(target.file, target.failAfterBytes, target.sync);
  if (!out.Open())
    return out.Refusal().empty() ? Failure(kOpenFailure, target.file, errno) : Failure(out.Refusal());
  constexpr std::size_t kRecordsPerWrite = 16384;
  bool ok = true;
  std::string text;
  for (std::size_t from = 0; ok && from < snapshot.size(); from += kRecordsPerWrite) {
    text.clear();
    AppendFileText(snapshot, from, std::min(snapshot.size(), from + kRecordsPerWrite), text);
    ok = out.Write(text);
  }
  // A failed save leaves the previous complete file in place.
  if (!ok || !out.Commit())
    return out.Refusal().empty() ? Failure(kCloseFailure, target.file, errno) : Failure(out.Refusal());
  return Success(snapshot.size());
}

}  // namespace trv

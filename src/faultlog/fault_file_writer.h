// Writes the fault log's file away from the console's thread.
//
// Two kinds of work: appending new records' lines (write, fsync), and
// rewriting the whole file from a snapshot of the list (temporary file,
// fsync, rename). A slow disk then only delays the file, never keys and
// polling. The writer thread owns nothing but the jobs handed to it; each
// finished batch is reported through an eventfd that the main loop's one
// poll() watches, and the outcome is taken on the console's thread.
//
// Without background writing (tests, fuzzing) every job runs at once in the
// caller's thread, with the same code.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/data_file.h"
#include "faultlog/archive_move.h"
#include "faultlog/fault_list.h"

namespace trv {

struct FaultFileOutcome {
  bool ok = true;
  std::string message;     // the failure, as FatalError shows it
  std::size_t records = 0; // records the file holds after the job (when ok)
  bool archiving = false;       // an archive-and-rewrite job
  bool archiveWritten = false;  // its records are in the archive file
  std::size_t mark = 0;         // the caller's mark of the (last) job
  bool wholeFile = false;       // the log's file written whole
  // An archive job that could not write its records hands them back, to
  // be tried again; one that could lets go of them on the writer's thread.
  std::vector<FaultList::Snapshot> unarchived;
};

class FaultFileWriter {
 public:
  FaultFileWriter();
  // Finishes the jobs handed over (records are not dropped), then stops.
  ~FaultFileWriter();
  FaultFileWriter(const FaultFileWriter&) = delete;
  FaultFileWriter& operator=(const FaultFileWriter&) = delete;

  // Starts the writer thread (once); until then, and without it, jobs run
  // in the caller's thread.
  void StartBackground();

  // The file and the full-disk test hook (failAfterBytes >= 0 fails a job
  // once that many bytes are written) go with each job.
  struct Target {
    std::filesystem::path file;
    long long failAfterBytes = -1;
    std::function<void()> stall;  // test hook: a slow disk
    FileSync sync;                // test hook: in place of fsync()
  };
  // recordsAfter: the log's size once the job is done.
  void Append(const Target& target, std::string lines, std::size_t recordsAfter);
  void Rewrite(const Target& target, FaultList::Snapshot snapshot);
  // Appends the archived records to the archive file and only once they
  // are there rewrites the log's file from the snapshot: a crash between
  // the two leaves them in both files, never in neither.
  // note.moved (and note.oldest) say which records of the log's file
  // they are; note.archiveSize is taken from the archive file unless
  // archiveSizeGiven (a start that appended some of them already). The
  // note is written first and removed once the log's file is replaced
  // (archive_move.h), so that a crash anywhere is finished at the next
  // start without appending a record twice.
  void ArchiveAndRewrite(const Target& archive, std::vector<FaultList::Snapshot> archived, const Target& target,
                         FaultList::Snapshot snapshot, ArchiveMoveNote note = {}, bool archiveSizeGiven = false);

  // Readable when outcomes are waiting (-1 without background writing).
  int CompletionFd() const { return eventFd_; }
  // Empties the descriptor (the outcomes stay to be taken).
  void ClearCompletionFd();
  // Cheap test without a system call.
  bool HasOutcomes() const { return hasOutcomes_.load(std::memory_order_acquire); }
  std::vector<FaultFileOutcome> TakeOutcomes();
  // Jobs handed over and not yet finished.
  std::size_t Pending() const;
  // Blocks until every job handed over is finished.
  void WaitUntilIdle();
  // Records known to be on the disk (after the last successful job).
  std::size_t DurableRecords() const { return durable_.load(std::memory_order_acquire); }
  // Every job handed over from now on carries this mark (the caller's
  // count of records added so far).
  void SetMark(std::size_t mark) { mark_ = mark; }
  // The mark of the last job whose records are all on the disk: after a
  // failure only a whole file written moves it on, since an append that
  // succeeds then leaves the failed records out.
  std::size_t DurableMark() const { return durableMark_.load(std::memory_order_acquire); }

 private:
  struct Job {
    Target target;
    bool rewrite = false;
    std::string lines;            // append
    FaultList::Snapshot snapshot;  // rewrite
    bool archive = false;          // archived go to archiveTarget first
    Target archiveTarget;
    std::vector<FaultList::Snapshot> archived;  // appended in this order
    ArchiveMoveNote note;
    bool archiveSizeGiven = false;
    std::size_t recordsAfter = 0;
    std::size_t mark = 0;
  };
  void Submit(Job job);
  void Run();
  // Does a batch of jobs in order; a rewrite makes every job before it moot.
  void DoBatch(std::deque<Job>& batch);
  // Appends what produce() hands to its writer; a failure leaves the file
  // as it was.
  using Producer = std::function<bool(const std::function<bool(std::string_view)>& write)>;
  FaultFileOutcome DoAppend(const Target& target, const Producer& produce, std::size_t recordsAfter);
  FaultFileOutcome DoRewrite(const Target& target, const FaultList::Snapshot& snapshot);
  void Report(FaultFileOutcome outcome);

  bool background_ = false;
  int eventFd_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  std::size_t inFlight_ = 0;
  bool stopping_ = false;
  std::vector<FaultFileOutcome> outcomes_;
  std::atomic<bool> hasOutcomes_{false};
  std::atomic<std::size_t> durable_{0};
  std::size_t mark_ = 0;  // the console's thread's
  std::atomic<std::size_t> durableMark_{0};
  bool brokenSinceRewrite_ = false;  // the writer's thread's (Report)
  // A move note stays after a failed move that had begun; the next whole
  // file written without its records ends it (the writer's thread's).
  bool noteKept_ = false;
  std::thread thread_;
};

}  // namespace trv

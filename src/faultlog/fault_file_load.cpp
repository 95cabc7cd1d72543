#include "faultlog/fault_file_load.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>

#include "faultlog/archive_move.h"
#include "faultlog/fault_file_parser.h"
#include "faultlog/file_append.h"

namespace trv {

namespace {

// The file is read in blocks of this size.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
// A file larger than the log keeps sends its oldest records to the archive
// in steps of at most this many as it is read (some 3 MB of text each).
constexpr std::size_t kLoadArchiveStep = 65536;
// Progress is reported at most this often (the fault log screen shows it).
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

std::size_t LineFeeds(std::string_view bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

}  // namespace

FaultFileLoad::FaultFileLoad(FaultFileLoadSettings settings, bool background) : settings_(std::move(settings)) {
  if (background) eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Without a descriptor to report through, the reading is done here.
  if (eventFd_ >= 0) {
    // A signal (Ctrl+C, a terminal that hangs up) must reach the console's
    // thread, whose wait it ends: the reading thread starts with them all
    // blocked.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread to be had: read here, as without background work.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (thread_.joinable()) return;
  }
  Run();
}

FaultFileLoad::~FaultFileLoad() {
  if (thread_.joinable()) thread_.join();
  if (eventFd_ >= 0) close(eventFd_);
}

FaultFileLoadOutcome FaultFileLoad::Take() {
  if (thread_.joinable()) thread_.join();
  return std::move(outcome_);
}

void FaultFileLoad::ClearEventFd() {
  uint64_t count = 0;
  if (eventFd_ >= 0 && read(eventFd_, &count, sizeof count) < 0) {
    // Nothing to take: the news was taken by an earlier wait.
  }
}

void FaultFileLoad::Signal() {
  const uint64_t one = 1;
  if (eventFd_ >= 0 && write(eventFd_, &one, sizeof one) < 0) {
    // A counter at its limit is still readable: the news is not lost.
  }
}

void FaultFileLoad::Run() {
  const int fd = settings_.fd;
  FaultFileLoadOutcome& o = outcome_;
  try {
    std::unique_ptr<char[]> buffer(new char[kReadBlock]);
    // The lines first, so that the screen can say how far the load is.
    std::size_t lines = 0;
    bool unended = false;
    for (off_t offset = 0;;) {
      const ssize_t n = pread(fd, buffer.get(), kReadBlock, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      lines += LineFeeds(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
      unended = buffer[static_cast<std::size_t>(n) - 1] != '\n';
      offset += n;
    }
    linesInFile_.store(lines + (unended ? 1 : 0), std::memory_order_relaxed);
    if (settings_.stall) settings_.stall();

    auto readAll = [&](bool archiving) {
      FaultList& list = o.records;
      FaultFileParser parser(list);
      std::unique_ptr<FileAppend> archive;
      std::string text;
      if (archiving) {
        const std::size_t step = std::clamp<std::size_t>(settings_.archivedAtOnce, 1, kLoadArchiveStep);
        parser.WhenFull(settings_.maxRecords, [&, step] {
          if (!o.archiveFailure.empty()) return;  // nothing more goes there
          if (!archive) {
            // The note comes before the archive's first byte: a crash in
            // the middle of the load's move is finished by the next start.
            ArchiveMoveNote note;
            note.archiveSize = FileSizeOf(settings_.archive.file);
            note.oldest = true;
            if (!WriteMoveNote(settings_.dataDir, note, settings_.fileSync, o.archiveFailure)) return;
            o.archiveStart = note.archiveSize;
            archive = std::make_unique<FileAppend>(settings_.archive);
            if (!archive->Open()) {
              o.archiveFailure = archive->Failure();
              return;
            }
          }
          const std::size_t count = std::min(step, list.size());
          text.clear();
          AppendFileText(list.TakeSnapshotOfOldest(count), 0, count, text);
          if (!archive->Write(text)) {
            archive->Finish();  // takes the archive back to where it was
            o.archiveFailure = archive->Failure();
            return;
          }
          list.DropOldest(count);
          o.archived += count;
        });
      }
      auto lastReport = std::chrono::steady_clock::now();
      std::size_t read = 0;
      for (off_t offset = 0;;) {
        const ssize_t n = pread(fd, buffer.get(), kReadBlock, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          if (n < 0) {
            o.readFailed = true;
            o.error = errno;
          }
          break;
        }
        offset += n;
        const std::string_view bytes(buffer.get(), static_cast<std::size_t>(n));
        parser.Feed(bytes);
        read += LineFeeds(bytes);
        linesRead_.store(read, std::memory_order_relaxed);
        if (archiving && !o.archiveFailure.empty()) return;  // read again, keeping every record
        if (const auto now = std::chrono::steady_clock::now(); now - lastReport >= kProgressInterval) {
          lastReport = now;
          Signal();
        }
      }
      // A last line without its end is a record too; the next append ends
      // it first (FileAppend), and until then the file stays as it is.
      parser.Finish();
      if (archive && o.archiveFailure.empty() && !archive->Finish(/*sync=*/false))
        o.archiveFailure = archive->Failure();
    };
    readAll(true);
    if (!o.archiveFailure.empty()) {
      // The archive could not take them: the log keeps every record, as
      // the file does, and says why.
      o.records.clear();
      o.archived = 0;
      if (o.archiveStart) {
        RemoveMoveNote(settings_.dataDir, settings_.fileSync);  // taken back
        o.archiveStart.reset();
      }
      readAll(false);
    }
  } catch (const std::bad_alloc&) {
    o.outOfMemory = true;
    o.records.clear();
  }
  if (close(fd) != 0 && !o.readFailed) {
    o.readFailed = true;
    o.error = errno;
  }
  linesRead_.store(linesInFile_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  done_.store(true, std::memory_order_release);
  Signal();
}

}  // namespace trv

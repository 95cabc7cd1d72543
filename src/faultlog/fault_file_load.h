// Reading trv_lk.flt at start, away from the console's thread.
//
// A log of millions of records takes a noticeable part of a second to read;
// the console polls and takes keys meanwhile. The reading runs on a thread
// of its own into a list of its own, and reports through an eventfd that
// the console's one wait watches; the console's thread then takes the list
// over (Faults::CheckLoad). Without background file work (tests, fuzzing)
// the same reading runs at once in the caller's thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/data_file.h"
#include "faultlog/fault_file_writer.h"
#include "faultlog/fault_list.h"

namespace trv {

struct FaultFileLoadSettings {
  int fd = -1;  // open for reading; the load closes it
  // A file of more records than this sends its oldest to the archive as it
  // is read, archivedAtOnce (at most 65536) at a time.
  std::size_t maxRecords = 0;
  std::size_t archivedAtOnce = 0;
  FaultFileWriter::Target archive;
  std::function<void()> stall;  // test hook: a slow disk, once the lines are counted
  // Where the move note goes (trv_lk.mov) before the archive's first byte,
  // and how it is made durable.
  std::filesystem::path dataDir;
  FileSync fileSync;
};

struct FaultFileLoadOutcome {
  FaultList records;
  std::size_t archived = 0;    // records that went to the archive file
  std::string archiveFailure;  // why the archive could not take them (all kept then)
  std::optional<uint64_t> archiveStart;  // trv_lk.arc's size before the move began
  bool outOfMemory = false;
  bool readFailed = false;  // reading or closing failed (errno in error)
  int error = 0;
};

class FaultFileLoad {
 public:
  FaultFileLoad(FaultFileLoadSettings settings, bool background);
  // Waits for the thread: the file is read to its end in any case.
  ~FaultFileLoad();
  FaultFileLoad(const FaultFileLoad&) = delete;
  FaultFileLoad& operator=(const FaultFileLoad&) = delete;

  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Blocks until done, then hands the outcome over (once).
  FaultFileLoadOutcome Take();
  // Lines read so far, and the lines the file holds (0 until counted).
  std::size_t LinesRead() const { return linesRead_.load(std::memory_order_relaxed); }
  std::size_t LinesInFile() const { return linesInFile_.load(std::memory_order_relaxed); }
  // Readable when the load has news (progress, or its end); -1 when it runs
  // in the caller's thread.
  int EventFd() const { return eventFd_; }
  void ClearEventFd();

 private:
  void Run();
  void Signal();

  FaultFileLoadSettings settings_;
  FaultFileLoadOutcome outcome_;
  int eventFd_ = -1;
  std::atomic<bool> done_{false};
  std::atomic<std::size_t> linesRead_{0};
  std::atomic<std::size_t> linesInFile_{0};
  std::thread thread_;
};

}  // namespace trv

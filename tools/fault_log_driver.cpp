// The fault log under load, for the benchmarks and the kill test
// (bench/fault_log_bench.py, bench/kill_test.py). Files go to the folder
// given, on whatever disk it is on.
//
//   fault_log_driver make DIR N      writes a trv_lk.flt of N records
//   fault_log_driver load DIR        loads it; prints the time and the peak memory
//   fault_log_driver record DIR K    loads it, records K faults one by one;
//                                    prints the console thread's time per
//                                    record and the time until it is on the disk
//   fault_log_driver pause DIR       the console's main loop against the
//                                    in-process simulator with the log of
//                                    DIR: a deletion, then a fault, so the
//                                    whole log is written; prints the
//                                    longest main-loop pass meanwhile
//   fault_log_driver archive DIR     the console's main loop with the log of
//                                    DIR at its cap: a fault moves the
//                                    oldest records to the archive; prints
//                                    the pass that starts the move, the
//                                    pass that takes the writer's report,
//                                    and the longest pass in between
//   fault_log_driver oversized DIR   loads a log larger than the cap and
//                                    waits for the files; prints the
//                                    records kept, the list's bytes and the
//                                    peak memory
//   fault_log_driver cap DIR         the log at a cap of 4000 records,
//                                    2000 moved to the archive at a time:
//                                    finishes a move a kill cut short,
//                                    loads, prints "started N" (records in
//                                    both files), then records faults one
//                                    virtual second apart (so every record
//                                    is unique) at some 20,000 a second,
//                                    printing "durable N" as they reach
//                                    the disk, each write held 15 ms as
//                                    by a slow disk; runs until killed
//   fault_log_driver settle DIR      what the next start does with the
//                                    files (the move finished, the log
//                                    loaded), then waits for the disk
//   fault_log_driver flap DIR        start-up and main loop against the
//                                    simulator, a unit's indicators
//                                    flapping (virtual time at 4000 times
//                                    real time), the whole file rewritten
//                                    every 200 records; prints "started N"
//                                    after start-up, "rewriting N" before a
//                                    rewrite and "durable N" whenever more
//                                    records are on the disk; runs until
//                                    killed
//
// The console runs under virtual time (the simulator answers at once), so
// its loop passes follow each other as fast as the machine allows; the file
// writes are real.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "core/data_file.h"
#include "platform/serial/virtual_serial.h"
#include "platform/keyboard/virtual_keyboard.h"
#include "platform/wait/virtual_wait.h"
#include "virtual_peer.h"

namespace {

using namespace trv;
using Steady = std::chrono::steady_clock;

double SecondsSince(Steady::time_point t) { return std::chrono::duration<double>(Steady::now() - t).count(); }

long PeakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

const char* const kTexts[] = {"HPA:  High Power Amplifier fault", "LNA:  Low Noise Amplifier fault",
                              "ULD:  Up Conv. LO Lock Detect", " UL:  Uplink Fault", "XVA:  Input Power Unit A"};
const char* const kEquipment[] = {"Unit A", "Unit B", "QBX"};

int Make(const std::filesystem::path& dir, long count) {
  std::FILE* f = std::fopen((dir / "trv_lk.flt").c_str(), "wb");
  if (f == nullptr) return 1;
  for (long i = 0; i < count; ++i) {
    const long s = i % 86400;
    std::fprintf(f, "%02ld/%02ld/%02ld\t%02ld:%02ld:%02ld\t%s\t%s\r\n", 1 + (i / 2419200) % 12, 1 + (i / 86400) % 28,
                 (96 + i / 29030400) % 100, s / 3600, s / 60 % 60, s % 60, kEquipment[i % 3], kTexts[i % 5]);
  }
  return std::fclose(f) == 0 ? 0 : 1;
}

// The platform doubles and a console on them, files in dir.
struct Bench {
  explicit Bench(const std::filesystem::path& dir) {
    platform.dataDir = dir;
    platform.backgroundFileWrites = true;
    screen.SetVideoMode(18);
  }
  VirtualClock clock;
  VirtualKeyboard keyboard{clock};
  VirtualSerial serial{clock};
  TickTimers timers{clock};
  VirtualWait wait{clock, serial, timers};
  Screen screen{nullptr};
  Platform platform{serial, screen, keyboard, clock, timers, wait};
  Console console{platform};

  void WaitForDisk() {
    console.faults.SaveFaultLogAtExit();  // waits for the writer
  }
};

int Load(const std::filesystem::path& dir) {
  Bench b(dir);
  const auto start = Steady::now();
  b.console.faults.LoadFaultLog();
  const double seconds = SecondsSince(start);
  std::printf("records %zu\nload_seconds %.4f\npeak_rss_kb %ld\nlist_bytes %zu\n",
              b.console.faults.FaultLog().size(), seconds, PeakRssKb(), b.console.faults.FaultLog().MemoryBytes());
  return 0;
}

int Record(const std::filesystem::path& dir, int count) {
  Bench b(dir);
  Console& c = b.console;
  c.faults.LoadFaultLog();
  const std::size_t loaded = c.faults.FaultLog().size();
  std::vector<double> onThread, onDisk;
  for (int i = 0; i < count; ++i) {
    const auto start = Steady::now();
    c.faults.AddFaultRecord(DeviceAt(kUnitA), 13 + i % 13);
    onThread.push_back(SecondsSince(start));
    while (c.faults.Writer().DurableRecords() < c.faults.FaultLog().size()) {
      pollfd done{c.faults.SaveCompletionFd(), POLLIN, 0};
      poll(&done, 1, 1000);
      c.faults.CheckSaves();
    }
    onDisk.push_back(SecondsSince(start));
  }
  std::sort(onThread.begin(), onThread.end());
  std::sort(onDisk.begin(), onDisk.end());
  std::printf("records_before %zu\nrecorded %d\nthread_median_us %.1f\nthread_max_us %.1f\n"
              "disk_median_ms %.3f\ndisk_max_ms %.3f\n",
              loaded, count, onThread[onThread.size() / 2] * 1e6, onThread.back() * 1e6,
              onDisk[onDisk.size() / 2] * 1e3, onDisk.back() * 1e3);
  return 0;
}

// Settings of a redundant system at address 1, COM1, 9600 baud, even parity.
void WriteSettings(const std::filesystem::path& dir) {
  std::ofstream((dir / "trv_lk.ini").string(), std::ios::binary)
      << "redundant_flag = 1\r\nuser_addr = 1\r\ncom_port = 0\r\nuser_br = 0\r\nuser_ps = 0\r\ndisplay_type = 0\r\n";
}

int Pause(const std::filesystem::path& dir) {
  Bench b(dir);
  lk70sim::VirtualPeer peer{lk70sim::Model::Redundant(1)};
  b.serial.SetPeer(&peer);
  WriteSettings(dir);
  Console& c = b.console;
  int status = 0;
  if (!c.core.StartUp(status)) return 1;
  const auto loadStart = Steady::now();
  c.core.PrepareMainLoop();
  c.faults.FinishLoading(/*wait=*/true);  // the whole log is in before anything is measured
  const double prepare = SecondsSince(loadStart);
  const std::size_t loaded = c.faults.FaultLog().size();
  // Run until every device has answered, then delete the oldest record:
  // the next fault writes the whole log.
  for (int i = 0; i < 20000 && c.core.MainLoopPass(); ++i) {
  }
  c.faults.DeleteFaultRecord(1);
  peer.model().Unit('A')->faults[5] = lk70sim::Indicator::Fault;
  double longest = 0;
  long passes = 0;
  bool started = false;
  const auto begin = Steady::now();
  while (SecondsSince(begin) < 60) {
    const auto t = Steady::now();
    if (!c.core.MainLoopPass()) break;
    const double pass = SecondsSince(t);
    if (!started && c.faults.FaultLog().size() == loaded) started = true;  // the fault is recorded
    if (started) {
      ++passes;
      longest = std::max(longest, pass);
      if (c.faults.Writer().Pending() == 0 && c.faults.Writer().DurableRecords() == loaded) break;
    }
  }
  const double save = SecondsSince(begin);
  std::printf(
      "records %zu\nprepare_seconds %.4f\nsave_seconds %.4f\npasses_during_save %ld\n"
      "longest_pass_ms %.3f\n",
      c.faults.FaultLog().size(), prepare, save, passes, longest * 1e3);
  return 0;
}

// Runs the main loop until every device has answered.
bool StartAndSettle(Bench& b, lk70sim::VirtualPeer& peer, const std::filesystem::path& dir) {
  b.serial.SetPeer(&peer);
  WriteSettings(dir);
  Console& c = b.console;
  int status = 0;
  if (!c.core.StartUp(status)) return false;
  c.core.PrepareMainLoop();
  c.faults.FinishLoading(/*wait=*/true);  // the whole log is in before anything is measured
  for (int i = 0; i < 20000 && c.core.MainLoopPass(); ++i) {
  }
  return true;
}

int Archive(const std::filesystem::path& dir) {
  Bench b(dir);
  lk70sim::VirtualPeer peer{lk70sim::Model::Redundant(1)};
  if (!StartAndSettle(b, peer, dir)) return 1;
  Console& c = b.console;
  const std::size_t loaded = c.faults.FaultLog().size();
  if (loaded < c.faults.MaxFaultRecords()) {
    std::fprintf(stderr, "the log holds %zu records, fewer than its cap\n", loaded);
    return 1;
  }
  peer.model().Unit('A')->faults[5] = lk70sim::Indicator::Fault;
  double startPass = 0, endPass = 0, longest = 0;
  long passes = 0;
  bool started = false;
  const auto begin = Steady::now();
  while (SecondsSince(begin) < 60) {
    const bool reported = c.faults.Writer().HasOutcomes();
    const auto t = Steady::now();
    if (!c.core.MainLoopPass()) break;
    const double pass = SecondsSince(t);
    if (!started && c.faults.FaultLog().size() < loaded) {  // the fault moved the oldest records
      started = true;
      startPass = pass;
    }
    if (!started) continue;
    ++passes;
    longest = std::max(longest, pass);
    if (reported && !c.faults.Writer().HasOutcomes()) endPass = std::max(endPass, pass);
    if (c.faults.Writer().Pending() == 0 && !c.faults.Writer().HasOutcomes() &&
        c.faults.Writer().DurableRecords() == c.faults.FaultLog().size())
      break;
  }
  std::printf(
      "records_before %zu\nrecords_after %zu\nmove_seconds %.4f\npasses %ld\nstart_pass_ms %.3f\n"
      "end_pass_ms %.3f\nlongest_pass_ms %.3f\n",
      loaded, c.faults.FaultLog().size(), SecondsSince(begin), passes, startPass * 1e3, endPass * 1e3,
      longest * 1e3);
  return 0;
}

int Oversized(const std::filesystem::path& dir) {
  const long before = PeakRssKb();
  Bench b(dir);
  const auto start = Steady::now();
  b.console.faults.LoadFaultLog();
  const double seconds = SecondsSince(start);
  const long afterLoad = PeakRssKb();
  b.WaitForDisk();
  std::error_code ec;
  const auto archive = std::filesystem::file_size(dir / "trv_lk.arc", ec);
  std::printf(
      "records %zu\nload_seconds %.4f\nlist_bytes %zu\nbase_rss_kb %ld\npeak_rss_load_kb %ld\n"
      "peak_rss_kb %ld\narchive_bytes %lld\n",
      b.console.faults.FaultLog().size(), seconds, b.console.faults.FaultLog().MemoryBytes(), before, afterLoad,
      PeakRssKb(), ec ? -1LL : static_cast<long long>(archive));
  return 0;
}

constexpr std::size_t kKillCap = 4000;
constexpr std::size_t kKillMovedAtOnce = 2000;

std::size_t LinesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::size_t lines = 0;
  std::string line;
  while (std::getline(in, line)) ++lines;
  return lines;
}

int Cap(const std::filesystem::path& dir) {
  Bench b(dir);
  // A disk that takes its time with every write, so that many kills land
  // between the steps of a move.
  b.platform.fileWriteStall = [] { std::this_thread::sleep_for(std::chrono::milliseconds(15)); };
  Console& c = b.console;
  c.faults.LimitRecords(kKillCap, kKillMovedAtOnce);
  // As a start does: a kill during a save leaves its temporary file, of no
  // use once the move is finished.
  RemoveLeftoverTemporaryFiles(dir);
  c.faults.FinishArchiveMove();
  c.faults.LoadFaultLog();
  c.faults.CheckSaves();
  b.WaitForDisk();
  const std::size_t start = LinesOf(dir / "trv_lk.arc") + LinesOf(dir / "trv_lk.flt");
  std::printf("started %zu\n", start);
  std::fflush(stdout);
  // Record n is stamped n seconds after midnight, 1 January 2027.
  b.clock.startOfDay = {0, 0, 0, 0, 1, 1, 2027};
  b.clock.Advance(static_cast<int64_t>(start) * 1'000'000'000);
  std::size_t reported = 0;
  for (;;) {
    c.faults.AddFaultRecord(DeviceAt(kUnitA), 13);
    b.clock.Advance(1'000'000'000);
    c.faults.CheckSaves();
    const std::size_t durable = c.faults.Writer().DurableMark();
    if (durable > reported) {
      reported = durable;
      std::printf("durable %zu\n", start + durable);
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

int Settle(const std::filesystem::path& dir) {
  Bench b(dir);
  Console& c = b.console;
  c.faults.LimitRecords(kKillCap, kKillMovedAtOnce);
  // The steps of a start that touch the log, in its order: what a killed
  // save left goes first, then the cut move is finished, then the load.
  RemoveLeftoverTemporaryFiles(dir);
  c.faults.FinishArchiveMove();
  c.faults.LoadFaultLog();
  b.WaitForDisk();
  std::printf("records %zu\nproblem %s\n", c.faults.FaultLog().size(), c.faults.SaveFailure().c_str());
  return c.faults.SaveFailing() ? 1 : 0;
}

int Flap(const std::filesystem::path& dir) {
  Bench b(dir);
  lk70sim::VirtualPeer peer{lk70sim::Model::Redundant(1)};
  b.serial.SetPeer(&peer);
  WriteSettings(dir);
  Console& c = b.console;
  int status = 0;
  if (!c.core.StartUp(status)) return 1;  // removes what killed saves left
  c.core.PrepareMainLoop();
  c.faults.FinishLoading(/*wait=*/true);  // the whole log is in before anything is measured
  std::printf("started %zu\n", c.faults.FaultLog().size());
  std::fflush(stdout);
  lk70sim::Device& unit = *peer.model().Unit('A');
  // Often enough that some kills fall into a rewrite of the whole file.
  constexpr std::size_t kRewriteEvery = 200;
  std::size_t reported = 0, nextRewrite = c.faults.FaultLog().size() + kRewriteEvery;
  int64_t nextFlip = 0;
  bool on = false;
  // Virtual time runs at most 4000 times as fast as real time: some
  // thousand faults a second.
  constexpr double kSpeed = 4000;
  const auto begin = Steady::now();
  const int64_t virtualBegin = b.clock.MonotonicNs();
  for (;;) {
    if (!c.core.MainLoopPass()) return 1;
    const int64_t now = b.clock.MonotonicNs();
    if (now >= nextFlip) {
      on = !on;
      for (auto& indicator : unit.faults) indicator = on ? lk70sim::Indicator::Fault : lk70sim::Indicator::Ok;
      nextFlip = now + 2'000'000'000;
    }
    if (c.faults.FaultLog().size() >= nextRewrite) {
      std::printf("rewriting %zu\n", c.faults.FaultLog().size());
      std::fflush(stdout);
      c.faults.SaveFaultLog();
      nextRewrite = c.faults.FaultLog().size() + kRewriteEvery;
    }
    const std::size_t durable = c.faults.Writer().DurableRecords();
    if (durable > reported) {
      reported = durable;
      std::printf("durable %zu\n", durable);
      std::fflush(stdout);
    }
    const double ahead = static_cast<double>(now - virtualBegin) / 1e9 / kSpeed - SecondsSince(begin);
    if (ahead > 0.001) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fault_log_driver make|load|record|pause|archive|oversized|cap|settle|flap DIR [N]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::filesystem::path dir = argv[2];
  const long n = argc > 3 ? std::atol(argv[3]) : 0;
  try {
    if (mode == "make") return Make(dir, n);
    if (mode == "load") return Load(dir);
    if (mode == "record") return Record(dir, static_cast<int>(n));
    if (mode == "pause") return Pause(dir);
    if (mode == "archive") return Archive(dir);
    if (mode == "oversized") return Oversized(dir);
    if (mode == "flap") return Flap(dir);
    if (mode == "cap") return Cap(dir);
    if (mode == "settle") return Settle(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ERROR: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}

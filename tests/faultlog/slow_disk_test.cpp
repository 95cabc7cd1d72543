// A disk that takes its time never holds the console: while the fault log's
// writer is stuck in a write, polling goes on and keys are served; the
// record reaches the file once the disk lets go.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "support/files.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

// Holds every write of the writer's thread until released.
class StuckDisk {
 public:
  void Stall() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++stalled_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool WaitUntilStalled() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return stalled_ > 0; });
  }
  ~StuckDisk() { Release(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int stalled_ = 0;
  bool released_ = false;
};

TEST(SlowDisk, PollingAndKeysGoOnWhileTheFaultLogIsBeingWritten) {
  StuckDisk disk;  // outlives the rig, so the writer is let go before it is joined
  Rig rig;
  lk70sim::VirtualPeer peer{lk70sim::Model::Redundant(1)};
  rig.serial.SetPeer(&peer);
  rig.platform.backgroundFileWrites = true;
  rig.platform.fileWriteStall = [&disk] { disk.Stall(); };
  WriteFile(rig.dir.path() / "trv_lk.flt", "");
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  c.faults.FinishLoading(/*wait=*/true);  // the (empty) log is read on a thread of its own
  rig.RunFor(15.0);
  lk70sim::Device& a = *peer.model().Unit('A');
  a.faults[a.FaultIndex("HPA")] = lk70sim::Indicator::Fault;
  ASSERT_TRUE(rig.RunUntil([&] { return c.faults.FaultLog().size() == 1; }, 40.0));
  ASSERT_TRUE(disk.WaitUntilStalled());

  // The writer is stuck; the console is not.
  const std::size_t requestsBefore = peer.RequestsTo(2).size();
  rig.RunFor(30.0);
  EXPECT_GT(peer.RequestsTo(2).size(), requestsBefore + 3) << "polling stopped";
  rig.keyboard.PressExtended(scan::F2, rig.clock.MonotonicNs());
  EXPECT_TRUE(rig.RunUntil([&] { return c.core.ScreenId() == kPreselectScreen; }, 10.0)) << "keys were not served";
  EXPECT_EQ(ReadFile(rig.dir.path() / "trv_lk.flt"), "");
  EXPECT_EQ(c.faults.Writer().Pending(), 1u);

  disk.Release();
  c.faults.SaveFaultLogAtExit();
  EXPECT_EQ(ReadFile(rig.dir.path() / "trv_lk.flt").find("Unit A\tHPA:  High Power Amplifier fault\r\n"), 18u);
}


// Holds the reading of the fault log at start until released, for at most
// a few seconds (a console that read the log on its own thread would
// otherwise hang the test instead of failing it).
class HeldLoad {
 public:
  void Hold() {
    std::unique_lock<std::mutex> lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool Held() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return held_; });
  }
  ~HeldLoad() { Release(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
};

TEST(SlowDisk, TheLogLoadsWhileTheConsolePollsAndANewRecordWaitsForTheFilesEnd) {
  HeldLoad load;
  Rig rig;
  lk70sim::VirtualPeer peer{lk70sim::Model::Redundant(1)};
  rig.serial.SetPeer(&peer);
  rig.platform.backgroundFileWrites = true;
  rig.platform.fileLoadStall = [&load] { load.Hold(); };
  const std::string stored =
      "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n"
      "03/05/96\t14:07:10\tUnit B\tLNA:  Low Noise Amplifier fault\r\n"
      "03/05/96\t14:07:11\tQBX\tDLS:  Downlink Switch Ambiguity\r\n";
  WriteFile(rig.dir.path() / "trv_lk.flt", stored);
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  ASSERT_TRUE(load.Held());
  ASSERT_TRUE(c.faults.Loading()) << "the log was read on the console's thread";

  // The log is still being read: polling goes on, the fault log screen
  // says how far the reading is, and a new fault waits in memory.
  rig.RunFor(15.0);
  EXPECT_FALSE(peer.RequestsTo(2).empty()) << "no polling while the log loads";
  lk70sim::Device& a = *peer.model().Unit('A');
  a.faults[a.FaultIndex("HPA")] = lk70sim::Indicator::Fault;
  ASSERT_TRUE(rig.RunUntil([&] { return c.faults.FaultLog().size() == 1; }, 40.0));
  rig.keyboard.PressExtended(scan::F5, rig.clock.MonotonicNs());
  ASSERT_TRUE(rig.RunUntil([&] { return c.core.ScreenId() == kFaultLogScreen; }, 10.0));
  EXPECT_EQ(rig.Text(7, 44, 14), "loading 0 of 3");
  rig.keyboard.PressExtended(scan::F9, rig.clock.MonotonicNs());  // nothing to clear yet
  rig.RunFor(1.0);
  EXPECT_EQ(ReadFile(rig.dir.path() / "trv_lk.flt"), stored) << "written before the file's end was found";

  load.Release();
  // The reading thread runs in real time, the console's loop in virtual
  // time: up to 10 s of the former, in small steps of the latter.
  for (int i = 0; i < 10000 && c.faults.Loading(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rig.RunFor(0.01);
  }
  ASSERT_FALSE(c.faults.Loading());
  // The file's records, then the new one: on the screen and in the file.
  EXPECT_EQ(rig.Text(3, 22, 34), "Total number of stored faults = 4 ");
  EXPECT_EQ(rig.Text(7, 34, 6), "Unit A");
  EXPECT_EQ(rig.Text(8, 44, 3), "DLS");
  c.faults.SaveFaultLogAtExit();
  const std::string file = ReadFile(rig.dir.path() / "trv_lk.flt");
  ASSERT_EQ(file.substr(0, stored.size()), stored);
  EXPECT_NE(file.find("\tUnit A\tHPA:  High Power Amplifier fault\r\n", stored.size()), std::string::npos) << file;
}

}  // namespace
}  // namespace trv::testing

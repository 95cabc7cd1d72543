// A disk that takes its time never holds the console: while the fault log's
// writer is stuck in a write, polling goes on and keys are served; the
// record reaches the file once the disk lets go.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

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
  rig.RunFor(15.0);
  lk70sim::Device& a = *peer.model().Unit('A');
  a.faults[a.FaultIndex("HPA")] = lk70sim::Indicator::Fault;
  ASSERT_TRUE(rig.RunUntil([&] { return c.faults.FaultLog.size() == 1; }, 40.0));
  ASSERT_TRUE(disk.WaitUntilStalled());

  // The writer is stuck; the console is not.
  const std::size_t requestsBefore = peer.RequestsTo(2).size();
  rig.RunFor(30.0);
  EXPECT_GT(peer.RequestsTo(2).size(), requestsBefore + 3) << "polling stopped";
  rig.keyboard.PressExtended(scan::F2, rig.clock.MonotonicNs());
  EXPECT_TRUE(rig.RunUntil([&] { return c.core.ScreenId == kPreselectScreen; }, 10.0)) << "keys were not served";
  EXPECT_EQ(ReadFile(rig.dir.path() / "trv_lk.flt"), "");
  EXPECT_EQ(c.faults.Writer().Pending(), 1u);

  disk.Release();
  c.faults.SaveFaultLogAtExit();
  EXPECT_EQ(ReadFile(rig.dir.path() / "trv_lk.flt").find("Unit A\tHPA:  High Power Amplifier fault\r\n"), 18u);
}

}  // namespace
}  // namespace trv::testing

// Where the console's thread leaves the latest StationSnapshot for the
// HTTP server's threads. Like the agent's mailbox, neither side holds the
// lock longer than a pointer copy; readers may wait for a newer snapshot.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "station/station_snapshot.h"

namespace trv {

class SnapshotBoard {
 public:
  using Snapshot = std::shared_ptr<const StationSnapshot>;

  void Publish(Snapshot snapshot) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      latest_ = std::move(snapshot);
      ++generation_;
    }
    changed_.notify_all();
  }
  // The latest snapshot (null before the first) and its number.
  Snapshot Latest(uint64_t* generation = nullptr) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != nullptr) *generation = generation_;
    return latest_;
  }
  // Waits at most `limit` for a snapshot newer than `seen`, or for Close();
  // whether one came.
  bool WaitNewer(uint64_t seen, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return closed_ || generation_ != seen; }) && !closed_;
  }
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }
  bool Closed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Snapshot latest_;
  uint64_t generation_ = 0;
  bool closed_ = false;
};

}  // namespace trv

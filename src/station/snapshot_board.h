// Where the console's thread leaves the latest StationSnapshot for the
// HTTP server's threads. Like the agent's mailbox, neither side holds the
// lock longer than a pointer copy; readers may wait for a newer snapshot.
//
// Taking a snapshot costs the console's thread far more than an HTTP
// request arrives: while no reader follows the live screen, the console
// publishes nothing until a reader asks. The asking reader wakes the
// console's wait (WakeFd) and has its snapshot at the console's next pass.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "station/station_snapshot.h"

namespace trv {

class SnapshotBoard {
 public:
  using Snapshot = std::shared_ptr<const StationSnapshot>;

  // answersAsks: a console answers asks (the station's board); without,
  // whoever publishes does so by itself and Fresh() is Latest().
  explicit SnapshotBoard(bool answersAsks = false)
      : answersAsks_(answersAsks), wake_(answersAsks ? eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : -1) {}
  ~SnapshotBoard() {
    if (wake_ >= 0) close(wake_);
  }
  SnapshotBoard(const SnapshotBoard&) = delete;
  SnapshotBoard& operator=(const SnapshotBoard&) = delete;

  // ---- The console's thread ----
  // Publishes a snapshot taken after every ask up to `answers` (Asked()
  // read before it was taken) was made.
  void Publish(Snapshot snapshot, uint64_t answers = 0) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      latest_ = std::move(snapshot);
      ++generation_;
      if (answers > answered_) answered_ = answers;
    }
    changed_.notify_all();
  }
  // Readable while an ask or a new follower waits for the console.
  int WakeFd() const { return wake_; }
  void DrainWake() {
    uint64_t count = 0;
    if (wake_ >= 0) (void)!read(wake_, &count, sizeof(count));
  }
  // The number of the latest ask (0: none yet); the console has answered
  // every ask up to the `answers` it last published with.
  uint64_t Asked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }
  // Whether a reader follows every change (the live screen's stream).
  bool Followed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return followers_ > 0;
  }

  // ---- Readers ----
  // The latest snapshot (null before the first) and its number.
  Snapshot Latest(uint64_t* generation = nullptr) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != nullptr) *generation = generation_;
    return latest_;
  }
  // Asks the console for a snapshot taken from now on; the ticket to wait
  // for.
  uint64_t Ask() {
    uint64_t ticket = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ticket = ++asked_;
    }
    Wake();
    return ticket;
  }
  // Whether the ask of this ticket was answered.
  bool Answered(uint64_t ticket) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_ >= ticket;
  }
  // A snapshot taken after this call: waits at most `limit` for the
  // console's answer; the latest there is when it did not come in time
  // (the console's thread held up) or the board was closed.
  Snapshot Fresh(std::chrono::milliseconds limit) {
    if (!answersAsks_) return Latest();
    const uint64_t ticket = Ask();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return closed_ || answered_ >= ticket; });
    return latest_;
  }
  // A reader that follows every change from now on (the console publishes
  // each, as often as it publishes at all), and its end.
  void Follow() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++followers_;
    }
    Wake();
  }
  void Unfollow() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (followers_ > 0) --followers_;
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
  void Wake() {
    const uint64_t one = 1;
    if (wake_ >= 0) (void)!write(wake_, &one, sizeof(one));
  }

  const bool answersAsks_;
  const int wake_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Snapshot latest_;
  uint64_t generation_ = 0;
  uint64_t asked_ = 0;
  uint64_t answered_ = 0;
  std::size_t followers_ = 0;
  bool closed_ = false;
};

}  // namespace trv

// What passes between the console's thread and the SNMP agent's thread:
// the console publishes snapshots of its objects and posts notifications;
// the agent's thread answers the master from the latest snapshot, sends the
// notifications and reports how the master is. Neither side ever waits for
// the other longer than a copy under the lock, so a master that hangs holds
// only the agent's thread.
//
// Header only: the AgentX module is linked without the console's library.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "station/mib_objects.h"

namespace trv {

struct AgentNotification {
  MibOid name;
  std::vector<MibObject> objects;
};

enum class MasterState {
  Trying,       // the first attempt has not ended yet
  Reached,      // registered with the master
  Unreachable,  // not registered; tried again from the agent's timers
};

struct MasterEvent {
  MasterState state;
  std::string detail;  // net-snmp's reason, when it gave one
};

class AgentMailbox {
 public:
  using Objects = std::shared_ptr<const std::vector<MibObject>>;
  // Notifications kept while the agent's thread is held (a stopped master):
  // beyond this the oldest go, as they would with no master at all.
  static constexpr std::size_t kNotificationLimit = 256;

  AgentMailbox() : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~AgentMailbox() {
    if (wake_ >= 0) close(wake_);
  }
  AgentMailbox(const AgentMailbox&) = delete;
  AgentMailbox& operator=(const AgentMailbox&) = delete;

  // ---- The console's thread ----
  void Publish(Objects objects) {
    std::lock_guard<std::mutex> lock(mutex_);
    objects_ = std::move(objects);
  }
  void Post(AgentNotification notification) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (notifications_.size() >= kNotificationLimit) {
        notifications_.pop_front();
        ++dropped_;
      }
      notifications_.push_back(std::move(notification));
      posted_.store(notifications_.size(), std::memory_order_release);
    }
    Wake();
  }
  void RequestStop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    Wake();
  }
  // The master's changes since the last call, oldest first.
  std::vector<MasterEvent> TakeMasterEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<MasterEvent> out;
    out.swap(events_);
    return out;
  }
  MasterState State() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }
  // Waits at most `limit` for the end of the first attempt to reach the
  // master; the state then.
  MasterState WaitForFirstOutcome(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return state_ != MasterState::Trying; });
    return state_;
  }
  // Waits at most `limit` for the agent's thread to end; whether it did.
  bool WaitUntilFinished(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return finished_; });
  }
  uint64_t DroppedNotifications() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
  }

  // ---- The agent's thread ----
  Objects Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_;
  }
  // Empty without a lock or an allocation while nothing was posted: the
  // agent's thread asks at every pass of a bulk walk.
  std::vector<AgentNotification> TakeNotifications() {
    std::vector<AgentNotification> out;
    if (posted_.load(std::memory_order_acquire) == 0) return out;
    std::lock_guard<std::mutex> lock(mutex_);
    out.reserve(notifications_.size());
    for (AgentNotification& n : notifications_) out.push_back(std::move(n));
    notifications_.clear();
    posted_.store(0, std::memory_order_release);
    return out;
  }
  bool StopRequested() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
  }
  // Readable while a notification or the stop waits.
  int WakeFd() const { return wake_; }
  void DrainWake() {
    uint64_t count = 0;
    if (wake_ >= 0) (void)!read(wake_, &count, sizeof(count));
  }
  void MarkFinished() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
  }
  // Records a change of the master's state (the same state again is none).
  void SetState(MasterState state, std::string detail) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (state == state_) return;
      state_ = state;
      events_.push_back(MasterEvent{state, std::move(detail)});
    }
    changed_.notify_all();
  }

 private:
  void Wake() {
    const uint64_t one = 1;
    if (wake_ >= 0) (void)!write(wake_, &one, sizeof(one));
  }

  const int wake_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Objects objects_ = std::make_shared<const std::vector<MibObject>>();
  std::deque<AgentNotification> notifications_;
  std::atomic<std::size_t> posted_{0};
  uint64_t dropped_ = 0;
  bool stop_ = false;
  bool finished_ = false;
  MasterState state_ = MasterState::Trying;
  std::vector<MasterEvent> events_;
};

}  // namespace trv

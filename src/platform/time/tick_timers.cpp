/*
 * Counters owned by the callers are reduced by the tick boundaries crossed since the last pass, so
 * irregular calls lose no ticks. Expired timers leave the list before any callback runs, so
 * callbacks can start or stop timers freely. NextExpiryNs gives the latest useful wake-up time.
 */
#include "platform/time/tick_timers.h"

#include <algorithm>
#include <climits>

namespace trv {

TimerHandle TickTimers::Start(uint32_t* count, TimerCallback cb) {
  if (count == nullptr) return 0;
  const TimerHandle handle = nextHandle_;
  // Handles stay positive and unique for as long as any timer could live.
  nextHandle_ = nextHandle_ == INT_MAX ? 1 : nextHandle_ + 1;
  timers_.push_back(Timer{handle, count, std::move(cb), NsToTicks(clock_.MonotonicNs())});
  return handle;
}

void TickTimers::Stop(TimerHandle handle) {
  std::erase_if(timers_, [handle](const Timer& t) { return t.handle == handle; });
}

void TickTimers::Clear() { timers_.clear(); }

void TickTimers::Advance() {
  const int64_t tick = NsToTicks(clock_.MonotonicNs());
  struct Expired { int64_t atTick; TimerCallback cb; };
  std::vector<Expired> expired;
  for (auto it = timers_.begin(); it != timers_.end();) {
    const int64_t crossed = tick - it->lastTick;
    if (crossed <= 0) { ++it; continue; }
    const uint32_t before = *it->count;
    if (crossed >= before) {
      // A count of 0 at the start still ends at the first boundary.
      *it->count = 0;
      // Last counted at tick 10 with 3 left and seen at tick 15, a timer gets atTick 13, its due
      // tick.
      expired.push_back(Expired{it->lastTick + std::max<int64_t>(before, 1), std::move(it->cb)});
      it = timers_.erase(it);
      continue;
    }
    *it->count = before - static_cast<uint32_t>(crossed);
    it->lastTick = tick;
    ++it;
  }
  // Stable, so timers due on the same tick run in the order they were started.
  std::stable_sort(expired.begin(), expired.end(),
                   [](const Expired& a, const Expired& b) { return a.atTick < b.atTick; });
  for (auto& e : expired) {
    if (e.cb) e.cb();
  }
}

int64_t TickTimers::NextExpiryNs() const {
  int64_t next = INT64_MAX;
  for (const Timer& t : timers_) {
    // Advance moves lastTick and the count together, so partial progress leaves this sum
    // unchanged.
    next = std::min(next, TicksToNs(t.lastTick + std::max<int64_t>(*t.count, 1)));
  }
  return next;
}

}  // namespace trv

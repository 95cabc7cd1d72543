// The snapshot both publishers read, taken from the console's state.
#include "station/station_snapshot.h"

#include <atomic>
#include <chrono>

#include "console/console.h"
#include "screens/screen_field.h"

namespace trv {

std::shared_ptr<const Screen> ScreenCopies::CopyOf(const Screen& screen) {
  for (std::shared_ptr<Screen>& copy : kept_) {
    if (copy.use_count() != 1) continue;
    // The readers' last reads of it come before their release of it.
    std::atomic_thread_fence(std::memory_order_acquire);
    *copy = screen;
    return copy;
  }
  auto copy = std::make_shared<Screen>(screen);
  if (kept_.size() < kKept) kept_.push_back(copy);
  return copy;
}

uint64_t StationSnapshotSignature(Console& c, uint64_t objectsSignature) {
  uint64_t h = objectsSignature;
  auto add = [&h](uint64_t value) {
    h ^= value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  };
  for (int d = 0; d < 3; ++d) {
    add(c.station.Counters(d).requests);
    add(c.station.Counters(d).replies);
    add(c.station.Counters(d).timeouts);
  }
  add(c.station.FaultRecordsWritten());
  add(c.faults.UnsavedRecords());
  add(static_cast<uint64_t>(c.station.PollCycleNs()));
  add(c.input.MonitorOnly() ? 1 : 2);
  add(c.screen().CellGeneration());
  return h;
}

std::shared_ptr<const StationSnapshot> TakeStationSnapshot(Console& c, const StationSnapshot* previous,
                                                           uint64_t& screenGeneration, bool sameObjects,
                                                           ScreenCopies* copies) {
  auto snapshot = std::make_shared<StationSnapshot>();
  // Building and sorting the tables is most of a snapshot's cost; a copy
  // of the last ones is a fraction of it.
  snapshot->objects = sameObjects && previous != nullptr ? previous->objects : PublishedObjects(c);
  for (int d = 0; d < 3; ++d) {
    snapshot->counters[d] = c.station.Counters(d);
    snapshot->counters[d].refusedReplies = c.replies.RefusedReplies(d);
    snapshot->lockText[d] = std::string(c.screens.CommUtil(d, kCommLock).value.view());
  }
  snapshot->faultRecordsWritten = c.station.FaultRecordsWritten();
  snapshot->unsavedRecords = c.faults.UnsavedRecords();
  snapshot->pollCycleNs = c.station.PollCycleNs();
  snapshot->monitorOnly = c.input.MonitorOnly();
  snapshot->redundant = c.settings.Redundant() == 1;
  snapshot->publishedUnixMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  // A copy of 300 KB, taken only when a cell changed: the cursor's blink
  // and moves are not part of the picture.
  const Screen& screen = c.screen();
  if (previous != nullptr && previous->screen && screen.CellGeneration() == screenGeneration) {
    snapshot->screen = previous->screen;
  } else {
    snapshot->screen = copies != nullptr ? copies->CopyOf(screen) : std::make_shared<const Screen>(screen);
    screenGeneration = screen.CellGeneration();
  }
  return snapshot;
}

}  // namespace trv

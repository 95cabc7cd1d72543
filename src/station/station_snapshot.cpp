// The snapshot both publishers read, taken from the console's state.
#include "station/station_snapshot.h"

#include <atomic>
#include <chrono>

#include "core/settings.h"
#include "devices/device_state.h"
#include "faultlog/faults.h"
#include "screens/screen_field.h"
#include "screens/screens.h"
#include "station/station.h"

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

uint64_t StationSnapshotSignature(const Station& station, uint64_t objectsSignature) {
  const StationSources& sources = station.Sources();
  uint64_t h = objectsSignature;
  auto add = [&h](uint64_t value) {
    h ^= value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  };
  for (const DeviceState& device : sources.devices) {
    const DeviceCounters& counters = station.Counters(device.Position());
    add(counters.requests);
    add(counters.replies);
    add(counters.timeouts);
  }
  add(station.FaultRecordsWritten());
  add(sources.faults.UnsavedRecords());
  add(static_cast<uint64_t>(station.PollCycleNs()));
  add(sources.monitorOnly() ? 1 : 2);
  add(sources.screen.CellGeneration());
  return h;
}

std::shared_ptr<const StationSnapshot> TakeStationSnapshot(const Station& station, const StationSnapshot* previous,
                                                           uint64_t& screenGeneration, bool sameObjects,
                                                           ScreenCopies* copies) {
  const StationSources& sources = station.Sources();
  auto snapshot = std::make_shared<StationSnapshot>();
  // Building and sorting the tables is most of a snapshot's cost; a copy
  // of the last ones is a fraction of it.
  snapshot->objects = sameObjects && previous != nullptr ? previous->objects : PublishedObjects(station);
  for (const DeviceState& device : sources.devices) {
    const int d = device.Position();
    snapshot->counters[d] = station.Counters(d);
    snapshot->counters[d].refusedReplies = device.RefusedReplies();
    snapshot->lockText[d] = std::string(sources.screens.CommUtil(d, kCommLock).value.view());
  }
  snapshot->faultRecordsWritten = station.FaultRecordsWritten();
  snapshot->unsavedRecords = sources.faults.UnsavedRecords();
  snapshot->pollCycleNs = station.PollCycleNs();
  snapshot->monitorOnly = sources.monitorOnly();
  snapshot->redundant = sources.settings.Redundant() == 1;
  snapshot->publishedUnixMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  // A copy of 300 KB, taken only when a cell changed: the cursor's blink
  // and moves are not part of the picture.
  const Screen& screen = sources.screen;
  if (previous != nullptr && previous->screen && screen.CellGeneration() == screenGeneration) {
    snapshot->screen = previous->screen;
  } else {
    snapshot->screen = copies != nullptr ? copies->CopyOf(screen) : std::make_shared<const Screen>(screen);
    screenGeneration = screen.CellGeneration();
  }
  return snapshot;
}

}  // namespace trv

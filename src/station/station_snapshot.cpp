// The snapshot both publishers read, taken from the console's state.
#include "station/station_snapshot.h"

#include <chrono>

#include "core/console.h"
#include "screens/screen_field.h"

namespace trv {

std::shared_ptr<const StationSnapshot> TakeStationSnapshot(Console& c, const StationSnapshot* previous,
                                                           uint64_t& screenGeneration) {
  auto snapshot = std::make_shared<StationSnapshot>();
  snapshot->objects = PublishedObjects(c);
  for (int d = 0; d < 3; ++d) {
    snapshot->counters[d] = c.station.Counters[d];
    snapshot->counters[d].refusedReplies = c.replies.RefusedReplies(d);
    snapshot->lockText[d] = std::string(c.screens.CommUtil(d, kCommLock).value.view());
  }
  snapshot->faultRecordsWritten = c.station.FaultRecordsWritten;
  snapshot->unsavedRecords = c.faults.UnsavedRecords();
  snapshot->pollCycleNs = c.station.PollCycleNs;
  snapshot->monitorOnly = c.input.MonitorOnly;
  snapshot->redundant = c.settings.Redundant == 1;
  snapshot->publishedUnixMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  // A copy of 300 KB, taken only when a cell changed: the cursor's blink
  // and moves are not part of the picture.
  const Screen& screen = c.screen();
  if (previous != nullptr && previous->screen && screen.CellGeneration() == screenGeneration) {
    snapshot->screen = previous->screen;
  } else {
    snapshot->screen = std::make_shared<const Screen>(screen);
    screenGeneration = screen.CellGeneration();
  }
  return snapshot;
}

}  // namespace trv

// What the console publishes to the station's readers in one piece: the
// MIB's objects (served over SNMP), the figures that only the HTTP side
// shows, and a copy of the screen. Built on the console's thread, then
// shared read-only: the SNMP agent's thread and the HTTP server's threads
// read the same snapshot and never the console's live state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/device_kind.h"
#include "platform/screen/screen.h"
#include "station/mib_objects.h"

namespace trv {

class Station;

// Counts kept since the console started, per device.
struct DeviceCounters {
  uint64_t requests = 0;  // poll requests sent to the device
  uint64_t replies = 0;   // replies taken as answering them
  uint64_t timeouts = 0;  // requests that went unanswered
  // Replies refused as not answering the request in flight: filled in by the
  // reply acceptance once it counts them per device; absent until then, so
  // that no reader takes a zero for a measured figure.
  std::optional<uint64_t> refusedReplies;
};

struct StationSnapshot {
  // TRV-LK70-MIB's instances, in OID order.
  std::vector<MibObject> objects;
  DeviceCounters counters[kDeviceCount];  // by device position
  // The lock mode as the comm/util screen shows it ("ON", "OF", the
  // template before the first reply).
  std::string lockText[kDeviceCount];
  uint64_t faultRecordsWritten = 0;  // records added since start
  uint64_t unsavedRecords = 0;       // records not yet on disk
  int64_t pollCycleNs = 0;           // the last complete cycle (0: none yet)
  bool monitorOnly = false;
  bool redundant = true;
  int64_t publishedUnixMs = 0;
  // The screen model at publication. Shared from one snapshot to the next
  // while no cell changed, so that readers can tell a change by the pointer.
  std::shared_ptr<const Screen> screen;
};

// The screen copies a publisher hands out, used again once no reader holds
// one: a fresh 300 KB block for every change costs page faults on the
// console's thread and the block's return to the system on whichever
// thread lets go of it last.
class ScreenCopies {
 public:
  std::shared_ptr<const Screen> CopyOf(const Screen& screen);

 private:
  static constexpr std::size_t kKept = 3;
  std::vector<std::shared_ptr<Screen>> kept_;
};

// Changes whenever something the snapshot carries does (the MIB's objects,
// whose PublishedStateSignature is given, the counters, the screen's
// cells), the publication time aside; cheap next to building the snapshot.
uint64_t StationSnapshotSignature(const Station& station, uint64_t objectsSignature);

// Builds the snapshot of the console's state now; previous (may be null)
// lends its screen copy when the screen has not changed since, and its MIB
// objects when sameObjects says that nothing they show has changed.
std::shared_ptr<const StationSnapshot> TakeStationSnapshot(const Station& station, const StationSnapshot* previous,
                                                           uint64_t& screenGeneration, bool sameObjects = false,
                                                           ScreenCopies* copies = nullptr);

}  // namespace trv

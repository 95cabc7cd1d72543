// The MIB objects of a snapshot read back into devices, indicators and
// readings, so that the HTTP documents show exactly what SNMP serves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "station/station_snapshot.h"

namespace trv {

struct IndicatorView {
  int place = 0;  // 1.. among the device's indicators
  std::string label, shown, faultText;
  long state = 0;  // mib::kIndicator...
};

struct ReadingView {
  int number = 0;  // the status field + 1
  std::string label, shown, units, valueUnits;
  std::optional<long> value;  // the shown number in valueUnits
};

struct DeviceView {
  bool present = false;
  std::string name, identification, statusText;
  std::optional<long> address, lineSpeed;
  bool answering = false;
  std::vector<IndicatorView> indicators;
  std::vector<ReadingView> readings;
};

struct SnapshotView {
  DeviceView devices[kDeviceCount];  // by device position
  long faultLogRecords = 0;
  std::string newestDate, newestTime, newestEquipment, newestText;
};

SnapshotView ViewOf(const StationSnapshot& snapshot);

// The short name of a device as the fault log writes it (QBX, Unit A,
// Unit B) and the one used in labels and URLs.
const char* DeviceLabel(int device);

// A reading in a base unit: its unit's word ("volts", "hertz", "decibels",
// "celsius") and the value as decimal text; false for a reading that has
// none (a selection, an address).
bool BaseUnitValue(const ReadingView& reading, std::string& unitWord, std::string& valueText);

}  // namespace trv

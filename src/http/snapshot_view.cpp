/*
 * Sorts the snapshot's flat list of MIB objects into a view by device. ViewOf walks the list once
 * and reads table, column, device and row from the parts of each OID. The objects of a row may
 * come in any order, as Indicator and Reading find the row's entry or add it. BaseUnitValue then
 * turns a reading's scaled integer into decimal text in a base unit.
 */
#include "http/snapshot_view.h"

#include <cstdlib>

namespace trv {

namespace {

// Entries stand in the order in which their places first appear in the snapshot. ViewOf is done
// with the returned reference before it asks for another, so a growing list cannot spoil one in
// use.
IndicatorView& Indicator(DeviceView& d, int place) {
  for (IndicatorView& i : d.indicators)
    if (i.place == place) return i;
  d.indicators.push_back(IndicatorView{});
  d.indicators.back().place = place;
  return d.indicators.back();
}

ReadingView& Reading(DeviceView& d, int number) {
  for (ReadingView& r : d.readings)
    if (r.number == number) return r;
  d.readings.push_back(ReadingView{});
  d.readings.back().number = number;
  return d.readings.back();
}

// The shown number (value units of 10^-divisorDigits) as decimal text.
std::string Decimal(long long value, int divisorDigits) {
  // The sign is set aside so that the padding counts digits only: -5 with one decimal goes from 5
  // to 05 to 0.5, and then to -0.5.
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  if (divisorDigits > 0) {
    while (static_cast<int>(digits.size()) <= divisorDigits) digits.insert(0, "0");
    digits.insert(digits.size() - static_cast<std::size_t>(divisorDigits), ".");
  }
  return negative ? "-" + digits : digits;
}

}  // namespace

// The metrics use these texts as the device label, so changing one starts new time series in
// Prometheus.
const char* DeviceLabel(int device) {
  switch (device) {
    case 0: return "QBX";
    case 1: return "Unit A";
    case 2: return "Unit B";
    default: return "?";
  }
}

SnapshotView ViewOf(const StationSnapshot& snapshot) {
  SnapshotView view;
  const MibOid& root = MibRoot();
  for (const MibObject& o : snapshot.objects) {
    // The length test comes first: it makes sure that the part after the root, and t[0] and t[1]
    // below, can be read.
    if (o.oid.size() < root.size() + 3 || o.oid[root.size()] != mib::kObjects) continue;
    const uint32_t* t = o.oid.data() + root.size() + 1;  // table, entry or column, ...
    const std::size_t n = o.oid.size() - root.size() - 1;
    const uint32_t table = t[0];
    // The fault log's figures belong to no device, so they are taken here, before the fourth part
    // is read as a device number.
    if (table == mib::kFaultLog && n == 3) {
      switch (t[1]) {
        case mib::kFaultCount: view.faultLogRecords = o.number; break;
        case mib::kFaultNewestDate: view.newestDate = o.text; break;
        case mib::kFaultNewestTime: view.newestTime = o.text; break;
        case mib::kFaultNewestEquipment: view.newestEquipment = o.text; break;
        case mib::kFaultNewestText: view.newestText = o.text; break;
        default: break;
      }
      continue;
    }
    // n is tested before t[3] is read, and the range before it becomes an index. Devices count
    // from 1 in the OID and from 0 in the view: a 2 there selects devices[1], Unit A.
    if (n < 4 || t[1] != 1 || t[3] < 1 || t[3] > kDeviceCount) continue;
    const uint32_t column = t[2];
    DeviceView& d = view.devices[t[3] - 1];
    // An object of any table that gets this far marks its device present, even if no branch below
    // takes its value.
    d.present = true;
    if (table == mib::kDeviceTable && n == 4) {
      switch (column) {
        case mib::kDeviceName: d.name = o.text; break;
        case mib::kDeviceAddress: d.address = o.number; break;
        case mib::kDeviceIdentification: d.identification = o.text; break;
        case mib::kDeviceCommState: d.answering = o.number == mib::kAnswering; break;
        case mib::kDeviceStatusText: d.statusText = o.text; break;
        case mib::kDeviceLineSpeed: d.lineSpeed = o.number; break;
        default: break;
      }
    } else if (table == mib::kIndicatorTable && n == 5) {
      // The fifth part tells the rows of one device apart; the objects that share it fill the same
      // entry.
      IndicatorView& i = Indicator(d, static_cast<int>(t[4]));
      switch (column) {
        case mib::kIndicatorLabel: i.label = o.text; break;
        case mib::kIndicatorState: i.state = o.number; break;
        case mib::kIndicatorText: i.shown = o.text; break;
        case mib::kIndicatorFaultText: i.faultText = o.text; break;
        default: break;
      }
    } else if (table == mib::kReadingTable && n == 5) {
      ReadingView& r = Reading(d, static_cast<int>(t[4]));
      switch (column) {
        case mib::kReadingLabel: r.label = o.text; break;
        case mib::kReadingText: r.shown = o.text; break;
        case mib::kReadingUnits: r.units = o.text; break;
        case mib::kReadingValue: r.value = o.number; break;
        case mib::kReadingValueUnits: r.valueUnits = o.text; break;
        default: break;
      }
    }
  }
  return view;
}

// The units are matched by their exact text. unitWord and valueText are set only when the result
// is true; without a number, or with other units, they stay as they were.
bool BaseUnitValue(const ReadingView& reading, std::string& unitWord, std::string& valueText) {
  if (!reading.value) return false;
  const long long v = *reading.value;
  const std::string& u = reading.valueUnits;
  if (u == "0.1 V") {
    unitWord = "volts";
    // The stored integer counts tenths: 275 becomes 27.5.
    valueText = Decimal(v, 1);
  } else if (u == "kHz") {
    unitWord = "hertz";
    // Scaled up to whole hertz, so no decimals are needed: 70000 becomes 70000000.
    valueText = Decimal(v * 1000, 0);
  } else if (u == "0.1 dB") {
    unitWord = "decibels";
    valueText = Decimal(v, 1);
  } else if (u == "degrees C") {
    unitWord = "celsius";
    valueText = Decimal(v, 0);
  } else {
    return false;
  }
  return true;
}

}  // namespace trv

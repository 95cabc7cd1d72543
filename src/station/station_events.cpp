// The events the station reports: each goes to the system log, and the
// fault and communication events also as SNMP notifications.
#include <string>

#include "core/console.h"
#include "station/station.h"

namespace trv {

namespace {

// A text from the line or the operator as one clean log line: printable
// ASCII kept, everything else written as an escape.
std::string Escaped(std::string_view text, std::size_t limit = 160) {
  std::string out;
  for (char ch : text) {
    if (out.size() >= limit) {
      out += "...";
      break;
    }
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u == '\r') {
      out += "\\r";
    } else if (u == '\n') {
      out += "\\n";
    } else if (u == '\\') {
      out += "\\\\";
    } else if (u < 0x20 || u >= 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// A frame without its closing carriage return.
std::string_view WithoutTrailingCr(std::string_view frame) {
  while (!frame.empty() && (frame.back() == '\r' || frame.back() == '\n')) frame.remove_suffix(1);
  return frame;
}

// The objects that name a fault's device and indicator (their indices do).
std::vector<MibObject> DeviceAndIndicator(Console& c, int device, int field) {
  std::vector<MibObject> objects{DeviceObject(c, mib::kDeviceName, device)};
  if (IndicatorPlaceOf(device, field) > 0) objects.push_back(IndicatorObject(c, mib::kIndicatorLabel, device, field));
  return objects;
}

int SelectedDeviceSlot(const Console& c) {
  const int d = c.screens.SelectedDevice;
  return d == 0 || d == 1 ? d : 2;
}

}  // namespace

void Station::FaultRecorded(const FaultRecord& record, int device, int field) {
  ++FaultRecordsWritten;
  if (!Running) return;
  std::string line = "fault: ";
  line += record.equipment.view();
  line += ": ";
  line += Escaped(record.faultText.view());
  line += " (";
  line += record.date.view();
  line += ' ';
  line += record.time.view();
  line += ')';
  Log(LogLevel::Warning, line);
  if (device < 0 || device > 2) return;
  std::vector<MibObject> objects = DeviceAndIndicator(c_, device, field);
  for (uint32_t column : {mib::kFaultNewestText, mib::kFaultNewestDate, mib::kFaultNewestTime,
                          mib::kFaultNewestDateAndTime}) {
    MibObject o = FaultLogObject(column, record);
    if (!o.oid.empty()) objects.push_back(std::move(o));
  }
  Notify(mib::kFaultRecorded, std::move(objects));
}

void Station::ObserveIndicators() {
  if (!Running) return;
  for (int device = 0; device < 3; ++device) {
    const int first = FirstIndicatorField(device);
    for (int place = 0; place < IndicatorCount(device); ++place) {
      const bool fault = c_.screens.Status(device, first + place).value == "FLT";
      bool& seen = SeenFault[device][place];
      if (fault == seen) continue;
      seen = fault;
      // Only the end of a fault is news here: its start is a fault record.
      if (fault || !InConfiguration(device)) continue;
      std::vector<MibObject> objects = DeviceAndIndicator(c_, device, first + place);
      objects.push_back(IndicatorObject(c_, mib::kIndicatorState, device, first + place));
      Log(LogLevel::Notice, std::string("fault cleared: ") + DeviceName(device) + ": " +
                                Escaped(FaultTextOf(device, first + place)));
      Notify(mib::kFaultCleared, std::move(objects));
    }
  }
}

void Station::FaultLogCleared(std::size_t records) {
  if (!Running) return;
  Log(LogLevel::Notice, "fault log cleared by the operator (" + std::to_string(records) + " records)");
  MibObject count;
  count.oid = MibOidOf({mib::kObjects, mib::kFaultLog, mib::kFaultCount, 0});
  count.type = MibObject::Type::Gauge;
  count.number = static_cast<long>(c_.faults.FaultLog.size());
  Notify(mib::kFaultLogCleared, {count});
}

void Station::ObserveCommunication() {
  if (!Running) return;
  for (int device = 0; device < 3; ++device) {
    const bool silent = c_.core.NoCommunication[device];
    if (!silent) LastIdentification[device] = c_.core.DeviceStatusText[device];
    if (silent == SeenNoCommunication[device]) continue;
    SeenNoCommunication[device] = silent;
    if (!InConfiguration(device)) continue;
    std::string line = DeviceName(device);
    if (silent) {
      line += ": No Communication";
    } else {
      line += ": answering (";
      line += Escaped(c_.core.DeviceStatusText[device].view());
      line += ')';
    }
    Log(silent ? LogLevel::Warning : LogLevel::Notice, line);
    Notify(silent ? mib::kCommunicationLost : mib::kCommunicationRestored,
           {DeviceObject(c_, mib::kDeviceName, device), DeviceObject(c_, mib::kDeviceCommState, device),
            DeviceObject(c_, mib::kDeviceStatusText, device)});
  }
}

void Station::CommandSent() {
  if (!Running) return;
  Log(LogLevel::Info, std::string("command to ") + DeviceName(SelectedDeviceSlot(c_)) + ": " +
                          Escaped(WithoutTrailingCr(c_.link.CommandFrame.view())));
}

void Station::CommandAnswered(bool accepted, std::string_view answer) {
  if (!Running) return;
  const std::string device = DeviceName(SelectedDeviceSlot(c_));
  if (accepted)
    Log(LogLevel::Info, device + " accepted the command: " + Escaped(answer));
  else
    Log(LogLevel::Warning, device + " refused the command: " + Escaped(answer));
}

void Station::CommandUnanswered() {
  if (!Running) return;
  Log(LogLevel::Warning, std::string(DeviceName(SelectedDeviceSlot(c_))) + ": no answer to the command");
}

void Station::TerminalLineSent(std::string_view line) {
  if (!Running) return;
  Log(LogLevel::Info, "terminal line sent: " + Escaped(WithoutTrailingCr(line)));
}

void Station::TerminalReplyReceived(std::string_view reply) {
  if (!Running) return;
  Log(LogLevel::Info, "terminal reply: " + Escaped(WithoutTrailingCr(reply)));
}

}  // namespace trv

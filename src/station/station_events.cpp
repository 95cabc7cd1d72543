// The events the station reports: each goes to the system log, and the
// fault and communication events also as SNMP notifications.
#include <string>

#include "core/settings.h"
#include "devices/device_state.h"
#include "faultlog/faults.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "station/station.h"

namespace trv {

namespace {

// A text from the line or the operator, cut to its share of a log line;
// the system log writes it escaped (platform/system_log/escaped_text.h).
std::string Shortened(std::string_view text, std::size_t limit = 160) {
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, limit)) + "...";
}

// A frame without its closing carriage return.
std::string_view WithoutTrailingCr(std::string_view frame) {
  while (!frame.empty() && (frame.back() == '\r' || frame.back() == '\n')) frame.remove_suffix(1);
  return frame;
}

// The objects that name a fault's device and indicator (their indices do).
std::vector<MibObject> DeviceAndIndicator(const Station& station, int device, int field) {
  std::vector<MibObject> objects{DeviceObject(station, mib::kDeviceName, device)};
  if (IndicatorPlaceOf(device, field) > 0)
    objects.push_back(IndicatorObject(station, mib::kIndicatorLabel, device, field));
  return objects;
}

// The position of the device the operator's selection is on.
int SelectedDevicePosition(const StationSources& sources) {
  return DeviceAt(sources.screens.selection().SelectedDevice()).position;
}

}  // namespace

void Station::FaultRecorded(const FaultRecord& record, int device, int field) {
  ++faultRecordsWritten_;
  if (!running_) return;
  std::string line = "fault: ";
  line += record.equipment.view();
  line += ": ";
  line += Shortened(record.faultText.view());
  line += " (";
  line += record.date.view();
  line += ' ';
  line += record.time.view();
  line += ')';
  Log(LogLevel::Warning, line);
  if (device < 0 || device >= kDeviceCount) return;
  std::vector<MibObject> objects = DeviceAndIndicator(*this, device, field);
  for (uint32_t column : {mib::kFaultNewestText, mib::kFaultNewestDate, mib::kFaultNewestTime,
                          mib::kFaultNewestDateAndTime}) {
    MibObject o = FaultLogObject(column, record);
    if (!o.oid.empty()) objects.push_back(std::move(o));
  }
  Notify(mib::kFaultRecorded, std::move(objects));
}

void Station::ObserveIndicators() {
  if (!running_) return;
  for (const DeviceState& state : sources_.devices) {
    const int device = state.Position();
    const int first = FirstIndicatorField(device);
    for (int place = 0; place < IndicatorCount(device); ++place) {
      const bool fault = sources_.screens.Status(device, first + place).value == "FLT";
      bool& seen = faultAtLastLook_[device][place];
      if (fault == seen) continue;
      seen = fault;
      // Only the end of a fault is news here: its start is a fault record.
      if (fault || !InConfiguration(device)) continue;
      std::vector<MibObject> objects = DeviceAndIndicator(*this, device, first + place);
      objects.push_back(IndicatorObject(*this, mib::kIndicatorState, device, first + place));
      Log(LogLevel::Notice, std::string("fault cleared: ") + DeviceName(device) + ": " +
                                Shortened(FaultTextOf(device, first + place)));
      Notify(mib::kFaultCleared, std::move(objects));
    }
  }
}

void Station::FaultLogCleared(std::size_t records) {
  if (!running_) return;
  Log(LogLevel::Notice, "fault log cleared by the operator (" + std::to_string(records) + " records)");
  MibObject count;
  count.oid = MibOidOf({mib::kObjects, mib::kFaultLog, mib::kFaultCount, 0});
  count.type = MibObject::Type::Gauge;
  count.number = static_cast<long>(sources_.faults.FaultLog().size());
  Notify(mib::kFaultLogCleared, {count});
}

void Station::ObserveCommunication() {
  if (!running_) return;
  for (const DeviceState& state : sources_.devices) {
    const int device = state.Position();
    const bool silent = state.NoCommunication();
    if (!silent) lastAnsweringStatusText_[device] = state.StatusText();
    if (silent == silentAtLastLook_[device]) continue;
    silentAtLastLook_[device] = silent;
    if (!InConfiguration(device)) continue;
    std::string line = DeviceName(device);
    if (silent) {
      line += ": No Communication";
    } else {
      line += ": answering (";
      line += Shortened(state.StatusText().view());
      line += ')';
    }
    Log(silent ? LogLevel::Warning : LogLevel::Notice, line);
    Notify(silent ? mib::kCommunicationLost : mib::kCommunicationRestored,
           {DeviceObject(*this, mib::kDeviceName, device), DeviceObject(*this, mib::kDeviceCommState, device),
            DeviceObject(*this, mib::kDeviceStatusText, device)});
  }
}

void Station::CommandSent() {
  if (!running_) return;
  Log(LogLevel::Info, std::string("command to ") + DeviceName(SelectedDevicePosition(sources_)) + ": " +
                          Shortened(WithoutTrailingCr(sources_.commandFrame())));
}

void Station::CommandAnswered(bool accepted, std::string_view answer, int deviceIndex) {
  if (!running_) return;
  const std::string device = DeviceName(deviceIndex >= 0 ? deviceIndex : SelectedDevicePosition(sources_));
  if (accepted)
    Log(LogLevel::Info, device + " accepted the command: " + Shortened(answer));
  else
    Log(LogLevel::Warning, device + " refused the command: " + Shortened(answer));
}

void Station::CommandUnanswered(int device) {
  if (!running_) return;
  Log(LogLevel::Warning, std::string(DeviceName(device >= 0 ? device : SelectedDevicePosition(sources_))) +
                             ": no answer to the command");
}

void Station::ReplyRefused(int device, std::string_view reply) {
  if (!running_ || device < 0 || device >= kDeviceCount) return;
  RefusalReport& r = refusals_[device];
  if (r.unlogged == 0) r.example = Shortened(reply);
  ++r.unlogged;
  ObserveRefusals();
}

void Station::ObserveRefusals() {
  if (!running_) return;
  const int64_t now = platform_.clock.MonotonicNs();
  for (const DeviceState& state : sources_.devices) {
    const int device = state.Position();
    RefusalReport& r = refusals_[device];
    if (r.unlogged == 0 || (r.loggedNs != INT64_MIN && now - r.loggedNs < kRefusalLogIntervalNs)) continue;
    Log(LogLevel::Warning,
        std::string(DeviceName(device)) + ": " + std::to_string(r.unlogged) +
            (r.unlogged == 1 ? " reply" : " replies") + " refused for an invalid or over-long value (" +
            std::to_string(state.RefusedReplies()) + " since start), for example: " + r.example);
    r.unlogged = 0;
    r.example.clear();
    r.loggedNs = now;
  }
}

void Station::ObserveLineConfirmation() {
  if (!running_) return;
  const std::string mismatch = platform_.serial.LineMismatch();
  if (mismatch == seenLineMismatch_) return;
  seenLineMismatch_ = mismatch;
  if (mismatch.empty())
    Log(LogLevel::Notice, "network port: the server holds the line settings asked for");
  else
    Log(LogLevel::Warning, "network port: server set " + mismatch);
}

void Station::TerminalLineSent(std::string_view line) {
  if (!running_) return;
  Log(LogLevel::Info, "terminal line sent: " + Shortened(WithoutTrailingCr(line)));
}

void Station::TerminalReplyReceived(std::string_view reply) {
  if (!running_) return;
  Log(LogLevel::Info, "terminal reply: " + Shortened(WithoutTrailingCr(reply)));
}

}  // namespace trv

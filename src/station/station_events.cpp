// The events the station reports: each goes to the system log, and the
// fault and communication events also as SNMP notifications.
#include <string>

#include "console/console.h"
#include "station/station.h"

namespace trv {

namespace {

// A text from the line or the operator, cut to its share of a log line;
// the system log writes it escaped (platform/system_log/escaped_text.h).
std::string Shortened(std::string_view text, std::size_t limit = 160) {
  // The limit counts bytes of text before the dots: 160 bytes pass unchanged, while 161 come back
  // as the first 160 plus "...", 163 in all.
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, limit)) + "...";
}

// A frame without its closing carriage return.
std::string_view WithoutTrailingCr(std::string_view frame) {
  while (!frame.empty() && (frame.back() == '\r' || frame.back() == '\n')) frame.remove_suffix(1);
  // The result is a view into the caller's own text, so that text must outlive it. A run of
  // closing returns and line feeds goes as a whole, and a frame made only of them comes back
  // empty.
  return frame;
}

// The objects that name a fault's device and indicator (their indices do).
std::vector<MibObject> DeviceAndIndicator(Console& c, int device, int field) {
  // The device's name is put in first for each event; the label joins it only when the field has a
  // place above zero among the device's indicators.
  std::vector<MibObject> objects{DeviceObject(c, mib::kDeviceName, device)};
  if (IndicatorPlaceOf(device, field) > 0) objects.push_back(IndicatorObject(c, mib::kIndicatorLabel, device, field));
  return objects;
}

// Folds the operator's selection into the three slots: 0 and 1 stand as they are, and whatever
// else the selection holds becomes 2, so the result can index the per-device arrays.
int SelectedDeviceSlot(const Console& c) {
  const int d = c.screens.selection().SelectedDevice();
  return d == 0 || d == 1 ? d : 2;
}

}  // namespace

// Counts the record before looking at running_, so faultRecordsWritten_ also covers records that
// are neither logged nor notified. A device outside 0..2 still gets its log line but no
// notification, since there is no device object to name it by.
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
  if (device < 0 || device > 2) return;
  std::vector<MibObject> objects = DeviceAndIndicator(c_, device, field);
  for (uint32_t column : {mib::kFaultNewestText, mib::kFaultNewestDate, mib::kFaultNewestTime,
                          mib::kFaultNewestDateAndTime}) {
    MibObject o = FaultLogObject(column, record);
    // A column for which no object could be made comes back with an empty OID and is left out; the
    // notification goes out with the rest.
    if (!o.oid.empty()) objects.push_back(std::move(o));
  }
  Notify(mib::kFaultRecorded, std::move(objects));
}

// Finds changes by comparing each indicator with the state remembered in seenFault_. A field going
// to "FLT" only sets the memory; when it later shows another value, the memory is reset and one
// "fault cleared" line and notification go out. Further calls with the same value do nothing.
void Station::ObserveIndicators() {
  if (!running_) return;
  for (int device = 0; device < 3; ++device) {
    const int first = FirstIndicatorField(device);
    for (int place = 0; place < IndicatorCount(device); ++place) {
      const bool fault = c_.screens.Status(device, first + place).value == "FLT";
      bool& seen = seenFault_[device][place];
      if (fault == seen) continue;
      // Remembered before the configuration test, so a change on a device outside the
      // configuration is used up silently and is not reported late if the device joins it.
      seen = fault;
      // Only the end of a fault is news here: its start is a fault record.
      if (fault || !InConfiguration(device)) continue;
      std::vector<MibObject> objects = DeviceAndIndicator(c_, device, first + place);
      objects.push_back(IndicatorObject(c_, mib::kIndicatorState, device, first + place));
      Log(LogLevel::Notice, std::string("fault cleared: ") + DeviceName(device) + ": " +
                                Shortened(FaultTextOf(device, first + place)));
      Notify(mib::kFaultCleared, std::move(objects));
    }
  }
}

// The log line gives the number of records passed in, while the notification carries the log's
// size at the moment of the call. The two differ, so where the caller places this call relative to
// emptying the log decides the count that is sent.
void Station::FaultLogCleared(std::size_t records) {
  if (!running_) return;
  Log(LogLevel::Notice, "fault log cleared by the operator (" + std::to_string(records) + " records)");
  MibObject count;
  // The closing 0 is the instance number SNMP gives to an object that exists once, outside a
  // table.
  count.oid = MibOidOf({mib::kObjects, mib::kFaultLog, mib::kFaultCount, 0});
  count.type = MibObject::Type::Gauge;
  count.number = static_cast<long>(c_.faults.FaultLog().size());
  Notify(mib::kFaultLogCleared, {count});
}

// Reports a device only when its silence begins or ends, by comparison with seenNoCommunication_;
// the same test chooses the log level, the wording and the notification.
void Station::ObserveCommunication() {
  if (!running_) return;
  for (int device = 0; device < 3; ++device) {
    const bool silent = c_.devices.At(device).NoCommunication();
    // Refreshed on each pass while the device answers and left alone while it is silent, so it
    // keeps the last status text from before the silence.
    if (!silent) lastIdentification_[device] = c_.devices.At(device).StatusText();
    if (silent == seenNoCommunication_[device]) continue;
    // As with the indicators, the new state is stored even for a device outside the configuration,
    // which only suppresses the report.
    seenNoCommunication_[device] = silent;
    if (!InConfiguration(device)) continue;
    std::string line = DeviceName(device);
    if (silent) {
      line += ": No Communication";
    } else {
      line += ": answering (";
      line += Shortened(c_.devices.At(device).StatusText().view());
      line += ')';
    }
    Log(silent ? LogLevel::Warning : LogLevel::Notice, line);
    Notify(silent ? mib::kCommunicationLost : mib::kCommunicationRestored,
           {DeviceObject(c_, mib::kDeviceName, device), DeviceObject(c_, mib::kDeviceCommState, device),
            DeviceObject(c_, mib::kDeviceStatusText, device)});
  }
}

// The device and the frame are read from the selection and the link at the time of the call, so
// this has to run before either moves on to something else.
void Station::CommandSent() {
  if (!running_) return;
  Log(LogLevel::Info, std::string("command to ") + DeviceName(SelectedDeviceSlot(c_)) + ": " +
                          Shortened(WithoutTrailingCr(c_.link.CommandFrame().view())));
}

void Station::CommandAnswered(bool accepted, std::string_view answer, int deviceIndex) {
  if (!running_) return;
  // A negative index means the caller does not know the device; the one selected now is named
  // instead.
  const std::string device = DeviceName(deviceIndex >= 0 ? deviceIndex : SelectedDeviceSlot(c_));
  if (accepted)
    Log(LogLevel::Info, device + " accepted the command: " + Shortened(answer));
  else
    Log(LogLevel::Warning, device + " refused the command: " + Shortened(answer));
}

void Station::CommandUnanswered(int device) {
  if (!running_) return;
  Log(LogLevel::Warning,
      std::string(DeviceName(device >= 0 ? device : SelectedDeviceSlot(c_))) + ": no answer to the command");
}

// Adds to the device's current batch and lets ObserveRefusals decide whether it may be logged at
// once. Only the first reply of a batch is kept as its example.
void Station::ReplyRefused(int device, std::string_view reply) {
  if (!running_ || device < 0 || device > 2) return;
  RefusalReport& r = refusals_[device];
  if (r.unlogged == 0) r.example = Shortened(reply);
  ++r.unlogged;
  ObserveRefusals();
}

// Limits the refusal lines to one per device and interval. The first refusal is logged at once; if
// four more follow within the interval they are only counted, and the first call after it logs "4
// replies". Held refusals therefore depend on this being called again even when no new one
// arrives.
void Station::ObserveRefusals() {
  if (!running_) return;
  const int64_t now = c_.platform.clock.MonotonicNs();
  for (int device = 0; device < 3; ++device) {
    RefusalReport& r = refusals_[device];
    // INT64_MIN marks a device with nothing logged yet. Testing it before the subtraction matters,
    // because now minus that value would overflow.
    if (r.unlogged == 0 || (r.loggedNs != INT64_MIN && now - r.loggedNs < kRefusalLogIntervalNs)) continue;
    Log(LogLevel::Warning, std::string(DeviceName(device)) + ": " + std::to_string(r.unlogged) +
                               (r.unlogged == 1 ? " reply" : " replies") +
                               " refused for an invalid or over-long value (" +
                               std::to_string(c_.replies.RefusedReplies(device)) + " since start), for example: " +
                               r.example);
    r.unlogged = 0;
    r.example.clear();
    r.loggedNs = now;
  }
}

void Station::ObserveLineConfirmation() {
  if (!running_) return;
  const std::string mismatch = c_.serial().LineMismatch();
  // Compares the text, not just whether there is a mismatch, so a change from one mismatch to
  // another is logged again while an unchanged one stays quiet.
  if (mismatch == seenLineMismatch_) return;
  seenLineMismatch_ = mismatch;
  if (mismatch.empty())
    Log(LogLevel::Notice, "network port: the server holds the line settings asked for");
  else
    Log(LogLevel::Warning, "network port: server set " + mismatch);
}

void Station::TerminalLineSent(std::string_view line) {
  if (!running_) return;
  // The line end is removed before shortening, so it takes up none of the 160 bytes.
  Log(LogLevel::Info, "terminal line sent: " + Shortened(WithoutTrailingCr(line)));
}

void Station::TerminalReplyReceived(std::string_view reply) {
  if (!running_) return;
  Log(LogLevel::Info, "terminal reply: " + Shortened(WithoutTrailingCr(reply)));
}

}  // namespace trv

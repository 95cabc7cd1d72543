// The events the station reports: each goes to the system log, and the
// fault and communication events also as SNMP notifications.
#include <string>

#include "core/console.h"
#include "station/agent_link.h"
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

int SelectedDeviceSlot(const Console& c) {
  const int d = c.screens.SelectedDevice;
  return d == 0 || d == 1 ? d : 2;
}

}  // namespace

void Station::FaultRecorded(const FaultRecord& record, int device, int field) {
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
  if (!agent_ || device < 0 || device > 2) return;
  std::vector<MibObject> objects;
  objects.push_back(DeviceObject(c_, mib::kDeviceName, device));
  if (IndicatorPlaceOf(device, field) > 0) objects.push_back(IndicatorObject(c_, mib::kIndicatorLabel, device, field));
  auto text = [](uint32_t column, std::string_view value) {
    MibObject o;
    o.oid = MibOidOf({mib::kObjects, mib::kFaultLog, column, 0});
    o.type = MibObject::Type::Text;
    for (char ch : value) o.text += (ch >= 0x20 && ch < 0x7F) ? ch : '.';
    return o;
  };
  objects.push_back(text(mib::kFaultNewestText, record.faultText.view()));
  objects.push_back(text(mib::kFaultNewestDate, record.date.view()));
  objects.push_back(text(mib::kFaultNewestTime, record.time.view()));
  agent_->Notify(MibOidOf({mib::kNotifications, mib::kFaultRecorded}), objects);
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
    if (agent_) {
      agent_->Notify(MibOidOf({mib::kNotifications, silent ? mib::kCommunicationLost : mib::kCommunicationRestored}),
                     {DeviceObject(c_, mib::kDeviceName, device), DeviceObject(c_, mib::kDeviceCommState, device),
                      DeviceObject(c_, mib::kDeviceStatusText, device)});
    }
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

// Metrics for Prometheus: one family per kind of figure, a device label
// on each, names and units as Prometheus's conventions have them.
#include <cstdio>

#include "http/documents.h"
#include "http/snapshot_view.h"

namespace trv {

namespace {

// Escapes the three characters that Prometheus's text format reserves in a quoted label value.
// Each input character is looked at once, so a backslash added here is not escaped again: a"b
// becomes a\"b. Other bytes pass unchanged.
std::string LabelValue(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\\') out += "\\\\";
    else if (ch == '"') out += "\\\"";
    else if (ch == '\n') out += "\\n";
    else out += ch;
  }
  return out;
}

// Writes one metric family straight into the caller's string: the constructor appends the HELP and
// TYPE lines, and Sample appends one line beneath them. A family's samples must therefore all be
// written before the next Family is built on the same string, or they would stand under the wrong
// header.
class Family {
 public:
  // help goes in unescaped, so it must hold no line feed or backslash. The two header lines are
  // written even if no sample follows.
  Family(std::string& out, const char* name, const char* type, const char* help) : out_(out), name_(name) {
    out_ += "# HELP ";
    out_ += name;
    out_ += ' ';
    out_ += help;
    out_ += "\n# TYPE ";
    out_ += name;
    out_ += ' ';
    out_ += type;
    out_ += '\n';
  }
  // labels: pairs of name and value.
  void Sample(std::initializer_list<std::pair<const char*, std::string_view>> labels, std::string_view value) {
    out_ += name_;
    if (labels.size() > 0) {
      out_ += '{';
      bool first = true;
      for (const auto& [label, text] : labels) {
        if (!first) out_ += ',';
        first = false;
        out_ += label;
        out_ += "=\"";
        out_ += LabelValue(text);
        out_ += '"';
      }
      out_ += '}';
    }
    out_ += ' ';
    out_ += value;
    out_ += '\n';
  }
  // For counts. The temporary string lives until the call to the other overload has returned, so
  // the view of it stays valid.
  void Sample(std::initializer_list<std::pair<const char*, std::string_view>> labels, uint64_t value) {
    Sample(labels, std::to_string(value));
  }

 private:
  std::string& out_;
  // Not copied: the text it points to must outlive the family, as the local string does in the
  // loop over the units.
  const char* name_;
};

// Nanoseconds as seconds, rounded to milliseconds: 1234567890 gives 1.235. Less than half a
// millisecond shows as 0.000.
std::string Seconds(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(ns) / 1e9);
  return text;
}

}  // namespace

std::string MetricsText(const StationSnapshot& s, std::string_view version) {
  const SnapshotView view = ViewOf(s);
  std::string out;
  out.reserve(16384);
  // The unnamed Family lives to the end of the statement, which is long enough for its single
  // sample.
  Family(out, "trv_lk70_build_info", "gauge", "The console's version; always 1.")
      .Sample({{"version", version}}, "1");
  Family(out, "trv_lk70_configuration_info", "gauge", "The configuration polled; always 1.")
      .Sample({{"configuration", s.redundant ? "redundant" : "single"}}, "1");
  Family(out, "trv_lk70_monitor_only", "gauge", "1 while the console sends no commands (monitor-only).")
      .Sample({}, s.monitorOnly ? "1" : "0");

  {
    // A device without objects in the snapshot gets no sample at all, so that a 0 means a device
    // that is there and does not answer.
    Family up(out, "trv_lk70_device_up", "gauge", "1 while the device answers its polls, 0 without communication.");
    for (int d = 0; d < kDeviceCount; ++d)
      if (view.devices[d].present) up.Sample({{"device", DeviceLabel(d)}}, view.devices[d].answering ? "1" : "0");
  }
  {
    Family info(out, "trv_lk70_device_info", "gauge", "The device's name and last identification; always 1.");
    for (int d = 0; d < kDeviceCount; ++d)
      if (view.devices[d].present)
        info.Sample({{"device", DeviceLabel(d)},
                     {"name", view.devices[d].name},
                     {"identification", view.devices[d].identification}},
                    "1");
  }
  {
    Family active(out, "trv_lk70_fault_active", "gauge", "1 while the fault indicator reads FLT.");
    // No test of present is needed here: ViewOf marks a device present before it adds an indicator
    // or a reading, so an absent device has empty lists.
    for (int d = 0; d < kDeviceCount; ++d)
      for (const IndicatorView& i : view.devices[d].indicators)
        active.Sample({{"device", DeviceLabel(d)}, {"indicator", i.label}},
                      i.state == mib::kIndicatorFault ? "1" : "0");
  }
  {
    // An indicator whose state is neither the fault nor the latched one reads 0 both here and in
    // the family above.
    Family latched(out, "trv_lk70_fault_latched", "gauge",
                   "1 while the indicator reads OK* (a fault that has cleared, latched until reset).");
    for (int d = 0; d < kDeviceCount; ++d)
      for (const IndicatorView& i : view.devices[d].indicators)
        latched.Sample({{"device", DeviceLabel(d)}, {"indicator", i.label}},
                       i.state == mib::kIndicatorLatched ? "1" : "0");
  }
  // One family per base unit; readings without a number now are left out.
  static constexpr const char* kUnits[][2] = {{"celsius", "A temperature reading, in degrees Celsius."},
                                              {"volts", "A supply voltage reading, in volts."},
                                              {"hertz", "A frequency setting, in hertz."},
                                              {"decibels", "An attenuation setting, in decibels."}};
  // The readings are walked once for each unit, because the samples of a family must stay together
  // under its header.
  for (const auto& [unit, help] : kUnits) {
    const std::string name = std::string("trv_lk70_reading_") + unit;
    Family family(out, name.c_str(), "gauge", help);
    for (int d = 0; d < kDeviceCount; ++d)
      for (const ReadingView& r : view.devices[d].readings) {
        std::string word, value;
        // The unit names in kUnits must be spelled as BaseUnitValue spells them; a reading whose
        // word matches none is left out without notice. A value of 125 in "0.1 V" gives volts and
        // 12.5, so only the volts pass writes it.
        if (BaseUnitValue(r, word, value) && word == unit)
          family.Sample({{"device", DeviceLabel(d)}, {"field", r.label}}, value);
      }
  }
  {
    // Selections and modes (SEL, RF, ULS ...): the shown text as a label.
    Family op(out, "trv_lk70_operating_info", "gauge", "An operating field's shown text; always 1.");
    // Empty valueUnits marks a field that is text and no quantity. A reading that has units but no
    // number at the moment appears neither here nor in the unit families.
    for (int d = 0; d < kDeviceCount; ++d)
      for (const ReadingView& r : view.devices[d].readings)
        if (r.valueUnits.empty()) op.Sample({{"device", DeviceLabel(d)}, {"field", r.label}, {"shown", r.shown}}, "1");
  }
  {
    Family lock(out, "trv_lk70_lock_info", "gauge", "The lock mode as the comm/util screen shows it; always 1.");
    for (int d = 0; d < kDeviceCount; ++d)
      if (view.devices[d].present) lock.Sample({{"device", DeviceLabel(d)}, {"lock", s.lockText[d]}}, "1");
  }
  struct Counter {
    const char* name;
    const char* help;
    // A pointer to member lets one loop serve these families: each table entry picks its own field
    // out of s.counters[d].
    uint64_t DeviceCounters::*member;
  };
  static constexpr Counter kCounters[] = {
      {"trv_lk70_requests_total", "Poll requests sent to the device.", &DeviceCounters::requests},
      {"trv_lk70_replies_total", "Replies taken as answering a poll request.", &DeviceCounters::replies},
      {"trv_lk70_timeouts_total", "Poll requests that went unanswered.", &DeviceCounters::timeouts},
  };
  for (const Counter& counter : kCounters) {
    Family family(out, counter.name, "counter", counter.help);
    for (int d = 0; d < kDeviceCount; ++d)
      if (view.devices[d].present) family.Sample({{"device", DeviceLabel(d)}}, s.counters[d].*counter.member);
  }
  // The refused count is optional for each device. When no device has it the family is left out,
  // header included; otherwise only the devices that have it get a sample.
  bool refusedKnown = false;
  for (int d = 0; d < kDeviceCount; ++d) refusedKnown = refusedKnown || s.counters[d].refusedReplies.has_value();
  if (refusedKnown) {
    Family family(out, "trv_lk70_refused_replies_total", "counter",
                  "Replies refused as not answering the request in flight.");
    for (int d = 0; d < kDeviceCount; ++d)
      if (view.devices[d].present && s.counters[d].refusedReplies)
        family.Sample({{"device", DeviceLabel(d)}}, *s.counters[d].refusedReplies);
  }
  Family(out, "trv_lk70_fault_records_written_total", "counter", "Fault records added to the log since start.")
      .Sample({}, s.faultRecordsWritten);
  Family(out, "trv_lk70_fault_records_unsaved", "gauge", "Fault records not yet on disk.").Sample({}, s.unsavedRecords);
  // A negative count becomes 0 before the cast, since -1 as an unsigned 64-bit number would read
  // 18446744073709551615.
  Family(out, "trv_lk70_fault_log_records", "gauge", "Records in the current fault log.")
      .Sample({}, static_cast<uint64_t>(view.faultLogRecords < 0 ? 0 : view.faultLogRecords));
  // Without a positive cycle length the family is left out, so that no scrape takes 0 for a
  // measured time.
  if (s.pollCycleNs > 0)
    Family(out, "trv_lk70_poll_cycle_seconds", "gauge", "Length of the last complete poll cycle.")
        .Sample({}, Seconds(s.pollCycleNs));
  return out;
}

}  // namespace trv

// /api/v1/status: what each device shows, with values in base units.
#include <cstdio>

#include "http/documents.h"
#include "http/snapshot_view.h"

namespace trv {

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    // Without the unsigned step, a high byte could be negative where char is signed and print as
    // more than four hex digits.
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20 || b >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", b);
      out += escaped;
    } else {
      out += ch;
    }
  }
  out += '"';
}

namespace {

// The words returned go into the document unescaped, so they must stay free of quotes and
// backslashes.
const char* IndicatorStateName(long state) {
  switch (state) {
    case mib::kIndicatorOk: return "ok";
    case mib::kIndicatorFault: return "fault";
    case mib::kIndicatorLatched: return "latched";
    case mib::kIndicatorNotApplicable: return "not-applicable";
    default: return "unknown";
  }
}

// Writes no comma; the caller puts one before every key but the first of its object.
void Key(std::string& out, const char* key) {
  AppendJsonString(out, key);
  out += ':';
}

void Counters(std::string& out, const DeviceCounters& c) {
  out += "{\"requests\":" + std::to_string(c.requests) + ",\"replies\":" + std::to_string(c.replies) +
         ",\"timeouts\":" + std::to_string(c.timeouts);
  // The key is left out when there is no such count; a count of zero that is present is still
  // written.
  if (c.refusedReplies) out += ",\"refused_replies\":" + std::to_string(*c.refusedReplies);
  out += '}';
}

}  // namespace

std::string StatusJson(const StationSnapshot& s, std::string_view version) {
  const SnapshotView view = ViewOf(s);
  std::string out;
  // Only a starting capacity to spare reallocations; a longer document still grows.
  out.reserve(16384);
  out += "{\"console\":{";
  Key(out, "version");
  AppendJsonString(out, version);
  out += ",\"configuration\":";
  out += s.redundant ? "\"redundant\"" : "\"single\"";
  out += ",\"monitor_only\":";
  out += s.monitorOnly ? "true" : "false";
  out += ",\"published_unix_ms\":" + std::to_string(s.publishedUnixMs);
  out += ",\"poll_cycle_seconds\":";
  // Nanoseconds to seconds with three decimals: 2500000000 gives 2.500. Zero or less gives null.
  if (s.pollCycleNs > 0) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(s.pollCycleNs) / 1e9);
    out += text;
  } else {
    out += "null";
  }
  out += "},\"fault_log\":{\"records\":" + std::to_string(view.faultLogRecords) +
         ",\"unsaved\":" + std::to_string(s.unsavedRecords) +
         ",\"written_since_start\":" + std::to_string(s.faultRecordsWritten) + "},\"devices\":[";
  // A flag rather than d == 0, because absent devices are skipped: with device 0 absent, device 1
  // must open the array without a comma.
  bool firstDevice = true;
  for (int d = 0; d < kDeviceCount; ++d) {
    const DeviceView& v = view.devices[d];
    if (!v.present) continue;
    if (!firstDevice) out += ',';
    firstDevice = false;
    out += '{';
    Key(out, "device");
    AppendJsonString(out, DeviceLabel(d));
    out += ',';
    Key(out, "name");
    AppendJsonString(out, v.name);
    out += ',';
    Key(out, "identification");
    AppendJsonString(out, v.identification);
    out += ",\"address\":" + (v.address ? std::to_string(*v.address) : std::string("null"));
    out += ",\"communication\":";
    out += v.answering ? "\"answering\"" : "\"no-communication\"";
    out += ',';
    Key(out, "status_text");
    AppendJsonString(out, v.statusText);
    out += ',';
    Key(out, "lock");
    // The lock text and counters come straight from the snapshot, under the same device position
    // as the view.
    AppendJsonString(out, s.lockText[d]);
    out += ",\"counters\":";
    Counters(out, s.counters[d]);
    out += ",\"readings\":[";
    bool first = true;
    for (const ReadingView& r : v.readings) {
      if (!first) out += ',';
      first = false;
      out += '{';
      Key(out, "field");
      AppendJsonString(out, r.label);
      out += ',';
      Key(out, "shown");
      AppendJsonString(out, r.shown);
      std::string unit, value;
      if (BaseUnitValue(r, unit, value)) {
        // The value goes in unquoted, so its text must be a valid JSON number; without one, both
        // keys are left out.
        out += ",\"value\":" + value + ",\"unit\":";
        AppendJsonString(out, unit);
      }
      out += '}';
    }
    out += "],\"indicators\":[";
    first = true;
    for (const IndicatorView& i : v.indicators) {
      if (!first) out += ',';
      first = false;
      out += '{';
      Key(out, "indicator");
      AppendJsonString(out, i.label);
      out += ',';
      Key(out, "shown");
      AppendJsonString(out, i.shown);
      out += ",\"state\":\"";
      out += IndicatorStateName(i.state);
      out += "\"}";
    }
    out += "],\"latched_faults\":[";
    first = true;
    for (const IndicatorView& i : v.indicators) {
      // Skipped before the comma is handled, so indicators that are not latched leave no stray
      // separator; with none latched the array is empty.
      if (i.state != mib::kIndicatorLatched) continue;
      if (!first) out += ',';
      first = false;
      out += '{';
      Key(out, "indicator");
      AppendJsonString(out, i.label);
      out += ',';
      Key(out, "fault_text");
      AppendJsonString(out, i.faultText);
      out += '}';
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

}  // namespace trv

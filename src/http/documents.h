// The documents the HTTP server makes from a snapshot.
#pragma once

#include <string>
#include <string_view>

#include "station/station_snapshot.h"

namespace trv {

// The Prometheus text exposition format (version 0.0.4).
std::string MetricsText(const StationSnapshot& snapshot, std::string_view version);

// /api/v1/status: one JSON object (docs/http/status.schema.json).
std::string StatusJson(const StationSnapshot& snapshot, std::string_view version);

// Text as a JSON string, quotes included; bytes outside printable ASCII
// are escaped, so that nothing from the line reaches a reader raw.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace trv

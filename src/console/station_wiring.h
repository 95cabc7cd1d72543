// What the station reads, wired from the console.
#pragma once

#include "station/station.h"
#include "station/station_sources.h"

namespace trv {

struct Console;

StationSources StationSourcesOf(Console& console);
HttpStarter StationHttpStarterOf(Console& console);

}  // namespace trv

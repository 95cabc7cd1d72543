// The station publishes the rooms below it read-only; of the core, the
// input and the line it needs one fact each, asked when it publishes. Its
// HTTP readers are served by the http room, above it.
#include "console/station_wiring.h"

#include "console/command_line.h"
#include "console/console.h"
#include "http/station_http.h"

namespace trv {

StationSources StationSourcesOf(Console& c) {
  return {c.settings,
          c.devices,
          c.screens,
          c.faults,
          c.screen(),
          [&c] { return static_cast<int>(c.core.ScreenId()); },
          [&c] { return c.input.MonitorOnly(); },
          [&c] { return c.link.CommandFrame().view(); }};
}

HttpStarter StationHttpStarterOf(Console& c) { return StationHttpStarter(c.platform.dataDir, ProgramVersion()); }

}  // namespace trv

// The station publishes the rooms below it read-only; of the core, the
// input and the line it needs one fact each, asked when it publishes.
#include "core/station_wiring.h"

#include "core/console.h"

namespace trv {

StationSources StationSourcesOf(Console& c) {
  return {c.settings,
          c.devices,
          c.screens,
          c.faults,
          c.screen(),
          [&c] { return static_cast<int>(c.core.ScreenId()); },
          [&c] { return c.input.MonitorOnly; },
          [&c] { return c.link.CommandFrame.view(); }};
}

}  // namespace trv

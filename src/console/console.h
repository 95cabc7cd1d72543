// The console: all process-wide state, grouped by subsystem, with the
// platform services it runs on. A test makes a fresh one.
#pragma once

#include "commands/commands.h"
#include "core/core.h"
#include "console/fault_log_hooks.h"
#include "console/link_wiring.h"
#include "console/replies_wiring.h"
#include "poll/poll.h"
#include "core/settings.h"
#include "console/station_wiring.h"
#include "devices/device_state.h"
#include "faultlog/faults.h"
#include "input/input.h"
#include "link/link.h"
#include "platform/platform.h"
#include "replies/replies.h"
#include "screens/screens.h"
#include "station/station.h"
#include "terminal/terminal.h"

namespace trv {

struct Console;

// What the rooms that must tell higher ones are handed: calls into the
// console's rooms above them (console/console_wiring.cpp).
CommandCallbacks WireCommands(Console& c);

struct Console {
  explicit Console(Platform& p)
      : platform(p),
        core(*this),
        poll(settings, core, devices, link, screens, colours, p.screen),
        link(p, settings, core.reception, LinkHooksOf(*this)),
        replies(p, settings, colours, devices, link, screens, faults, ReplyHooksOf(*this)),
        screens(p.screen, colours, settings, ScreensFactsOf(*this)),
        input(*this),
        terminal(p, settings, colours, screens, link),
        faults(p, screens, settings, colours, FaultLogHooksOf(*this)),
        commands(CommandRooms{p, settings, colours, screens, link, replies, core.reception, WireCommands(*this)}),
        station(p, StationSourcesOf(*this), StationHttpStarterOf(*this)) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Platform& platform;
  Settings settings;
  ColourRoles colours;
  Devices devices;  // the system's devices and what their replies said

  Core core;
  Poll poll;
  Link link;
  Replies replies;
  Screens screens;
  Input input;
  Terminal terminal;
  Faults faults;
  Commands commands;
  Station station;  // publication to the station: SNMP and the system log (read-only)

  // What the screens read of the core's state.
  static ScreensFacts ScreensFactsOf(Console& c) {
    return {[&c] { return static_cast<int>(c.core.ScreenId()); },
            [&c] { return static_cast<int>(c.core.ScreenWidth()); },
            [&c] { return static_cast<int>(c.core.ScreenHeight()); },
            [&c](int device) { return c.devices.At(device).StatusText().view(); },
            [&c](int device) { return c.devices.At(device).Identification().view(); }};
  }

  // Shorthands for the services.
  SerialService& serial() { return platform.serial; }
  Screen& screen() { return platform.screen; }
};

}  // namespace trv

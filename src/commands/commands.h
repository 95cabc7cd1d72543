// Commands and utilities: turning an edited field into a device command, and
// the communication-acquisition searches.
//
// The room sees the platform, the settings, the screens, the link, the
// replies and the reply being received; what it must ask of the rooms
// above it (the main loop's time base and screen, the poll cycle, the
// station) goes through callbacks that the composition root wires.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/bounded_text.h"

namespace trv {

struct Platform;
struct Settings;
struct ColourRoles;
class Screens;
class Link;
class Replies;
class Reception;

// What the commands ask of the rooms above them.
struct CommandCallbacks {
  // Takes what the line delivered since the last call into the reception.
  std::function<void()> collectReceived;
  // Steps the half-second time base; returns its count (HalfSecondTicks).
  std::function<int()> stepTimeBase;
  // The one way to change the screen shown.
  std::function<void(int screenId)> changeScreen;
  // The entry is over: polling may go on.
  std::function<void()> endFieldEdit;
  // The PC's line settings, as now agreed, are stored.
  std::function<void()> storeLineSettings;
  // The poll cycle asks device next.
  std::function<void(int device)> pollNext;
  // A command went out (the station counts it).
  std::function<void()> commandSent;
};

// What the commands work with.
struct CommandRooms {
  Platform& platform;
  Settings& settings;
  const ColourRoles& colours;
  Screens& screens;
  Link& link;
  Replies& replies;
  Reception& reception;  // the reply being received
  CommandCallbacks up;   // the calls into the rooms above
};

class Commands {
 public:
  explicit Commands(CommandRooms rooms) : r_(std::move(rooms)) {}

  // The address being tried by a search, as sent.
  const BoundedText<4>& ScanAddressText() const { return scanAddressText_; }

  // The field selected on screenId was confirmed: its command goes out (or
  // the acquisition it asks for runs), its answer expected for screenId.
  void ApplyEditedField(int screenId);
  void AcquireSingleTerminal();
  void AcquireSwitchUnit();
  void AcquireUnitThroughSwitch();

 private:
  CommandRooms r_;
  BoundedText<4> scanAddressText_;
};

}  // namespace trv

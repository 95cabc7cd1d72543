// A fresh console on virtual-time platform doubles, in a scratch data folder.
//
//   Rig rig;                      // redundant system by default settings below
//   rig.console->settings...      // set what the test needs
//   rig.RunFor(5.0);              // main loop passes for 5 s of virtual time
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "console/console.h"
#include "platform/screen/screen.h"
#include "platform/serial/virtual_serial.h"
#include "platform/keyboard/virtual_keyboard.h"
#include "platform/wait/virtual_wait.h"

namespace trv::testing {

// A scratch folder removed when the rig goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Rig {
  Rig();
  ~Rig();

  VirtualClock clock;
  VirtualKeyboard keyboard{clock};
  VirtualSerial serial{clock};
  TickTimers timers{clock};
  VirtualWait wait{clock, serial, timers};
  Screen screen{nullptr};
  TempDir dir;
  Platform platform{serial, screen, keyboard, clock, timers, wait, dir.path()};
  std::unique_ptr<Console> console;

  // Sets the settings as a loaded trv_lk.ini would, fills the comm/util
  // fields from them, chooses the colours, opens and configures the port and
  // prepares the main loop (status screen drawn, poll state initialised,
  // fault log loaded) — the state right after start-up.
  void StartAsIfConfigured(bool redundant, int userAddress, int baudIndex, int parityIndex);
  // Runs main loop passes until seconds of virtual time have passed (or the
  // loop ends).
  void RunFor(double seconds);
  // Runs passes until pred() holds or seconds pass; returns pred().
  template <class Pred>
  bool RunUntil(Pred pred, double seconds) {
    const int64_t end = clock.MonotonicNs() + static_cast<int64_t>(seconds * 1e9);
    runEndNs = end;
    while (!pred() && clock.MonotonicNs() < end) {
      if (!console->core.MainLoopPass()) break;
    }
    runEndNs = INT64_MAX;
    return pred();
  }
  // The end of the run in progress: the loop sleeps over half-second
  // crossings at which nothing is due, and a wait must not carry the
  // virtual clock past the moment the test looks again.
  int64_t runEndNs = INT64_MAX;
  // Text of the screen model at (row, column) for length cells.
  std::string Text(int row, int column, int length) const { return screen.TextAt(row, column, length); }
};

}  // namespace trv::testing

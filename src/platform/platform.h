// The services the console takes from the PC, handed to it as one bundle.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/time/clock.h"
#include "platform/keyboard/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial_service.h"
#include "platform/system_log/system_log.h"
#include "platform/time/tick_timers.h"
#include "platform/wait/wait_service.h"

namespace trv {

struct Platform {
  SerialService& serial;
  Screen& screen;
  Keyboard& keyboard;
  Clock& clock;
  // The tick timers and the one wait, over the line above.
  TickTimers& timers;
  WaitService& wait;
  // Folder of the data files (trv_lk.ini, trv_lk.flt, trv_lk.key): the
  // working directory in the program, a scratch folder in tests.
  std::filesystem::path dataDir = ".";
  // Test hook: saving a data file fails once this many bytes are written,
  // as on a full disk (-1: never).
  long long failFileWritesAfterBytes = -1;
  // Where terminal mode's session log is appended (TRV_LK70_TERMLOG in the
  // program); empty: no log.
  std::filesystem::path terminalLog{};
  // Where the line's traffic is recorded (TRV_LK70_LINELOG), and the size
  // at which that file is rotated; empty: no record.
  std::filesystem::path lineLog{};
  uint64_t lineLogLimitBytes = 64ull << 20;
  // The fault log's file is written by a thread of its own, so that a slow
  // disk never holds the console's loop (the program); without it every
  // write is done at once (tests, fuzzing).
  bool backgroundFileWrites = false;
  // Test hook: the fault log's writer calls it before each write, on its
  // own thread, as a slow disk would hold it there.
  std::function<void()> fileWriteStall = nullptr;
  // Test hook: the reading of the fault log at start calls it once it has
  // counted the file's lines, on its own thread where file work is in the
  // background.
  std::function<void()> fileLoadStall = nullptr;
  // Test hook: stands in for fsync() on the fault log's files and their
  // folder, so that a test sees what was on the disk when (empty: fsync()).
  std::function<int(int fd)> fileSync = nullptr;
  // The host's system log (not owned), or none.
  SystemLog* systemLog = nullptr;

  // Blocks until a byte, a key, a timer expiry or the deadline.
  // The screen is brought up to date first: a wait is when the operator
  // looks at it.
  // Without watchKeyboard a typed key does not end the wait (keys held back
  // while a poll is outstanding must not wake it again and again); the
  // keyboard is then looked at once the loop may read keys again.
  void WaitUntil(int64_t deadlineNs, bool watchKeyboard = true) {
    screen.Present();
    const int64_t keyDeadline = keyboard.PendingDeadlineNs();
    wait.WaitForEvent(std::min(deadlineNs, keyDeadline), watchKeyboard ? keyboard.Fd() : -1);
    if (wait.KeyboardSignalled()) {
      // Taken at once, so that the next wait does not wake for them again.
      if (watchKeyboard) keyboard.Collect();
      keysMayBeWaiting = true;
    }
    if (clock.MonotonicNs() >= keyDeadline) keysMayBeWaiting = true;
  }

  // False while the keyboard is known to have nothing: since the main loop
  // last found no key, no wait has seen one arrive. The main loop asks the
  // keyboard only when this is true, so that a byte from the line or the
  // end of a poll does not cost a look at the keyboard as well.
  bool keysMayBeWaiting = true;
};

}  // namespace trv

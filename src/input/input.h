// Keyboard and editing: the key dispatcher, field selection and entry, and
// the terminal-mode keys with line transmission.
#pragma once

#include <cstdint>

#include "core/bounded_text.h"

namespace trv {

struct Console;

class Input {
 public:
  explicit Input(Console& console) : c_(console) {}

  // ---- Key dispatcher ----
  void KeyDispatcher();
  // Whether the key the dispatcher would read next must wait while a poll
  // is outstanding (it sends, or it is not whole yet); a key that sends
  // nothing, or that its screen ignores, is taken at once.
  bool NextKeyWaitsForLine();

  // An entry on the status, pre-select or comm/util screen left untouched
  // for this long is given up as Esc gives it up: an open entry stops
  // polling, and a stray key must not stop it unnoticed for longer.
  static constexpr int64_t kIdleEntryNs = 120'000'000'000;
  void GiveUpIdleEntry();

  // ---- A console that only watches ----
  // Every screen and the polling as usual, but no key that would change the
  // equipment or the records (field entries, terminal lines, macros, the
  // terminal's line settings, deleting fault records): each is refused with
  // a notice on row 30, which stays until a key that acts. F6, which only
  // has the fault status read again, still works.
  bool MonitorOnly() const { return monitorOnly_; }
  // Decided at start (the command line, the environment).
  void WatchOnly(bool watching) { monitorOnly_ = watching; }
  void RefuseOnWatchingConsole();
  void ClearRefusalNotice();
  // "MONITOR ONLY" stands on every screen while the console only watches
  // (a wall display must not look like an operator's console): at the top
  // right of row 1, which no screen uses in either configuration. Each
  // main loop pass sets it after MonitorOnly.
  void KeepMonitorOnlyMark();

  // ---- A line whose settings the far end keeps (socket://) ----
  // A change of the PC's own line (Alt+B, Alt+P, the comm/util speed or
  // parity of the device the PC talks to) would move the equipment away
  // from a port that cannot follow: refused with a notice on row 30.
  bool RefuseLineChangeOnFixedPort();
  bool RefusePcLineEntryOnFixedPort();
  void ShowRefusal(const char* text);

  // ---- Field selection and entry (screens 1 to 3) ----
  void SelectFirstField();
  void SelectNextDevice();
  void MoveSelectionUp();
  void MoveSelectionDown();
  void MoveEntryRight();
  void MoveEntryLeft();
  void StepFieldValue();
  void TypeCharacter();
  void BackspaceInField();
  void ConfirmField();
  void CancelField();
  void BeginFieldEdit();

  // ---- Terminal-mode keys (screens 4 and 6); the line is the terminal's ----
  void TerminalTypeCharacter();
  void OpenBaudChoice();
  void OpenParityChoice();
  void ConfirmBaudChoice();
  void ConfirmParityChoice();
  void TransmitTerminalLine();
  void ResetAllMacros();

 private:
  Console& c_;
  // The key just read, as a one-character text.
  BoundedText<2> keyBuffer_;
  // Monotonic time of the last key read.
  int64_t lastKeyNs_ = 0;
  bool monitorOnly_ = false;
  bool refusalNoticeShown_ = false;
  const char* refusalNoticeText_ = "";
  bool monitorOnlyMarkShown_ = false;
};

}  // namespace trv

// The fault log's news goes to the station, its screen is entered as every
// screen is, and row 30 shows the first lasting problem of any room.
#include "console/fault_log_hooks.h"

#include "console/console.h"

namespace trv {

namespace {

// Another room's lasting problem for row 30, in the order they matter to
// the operator; "" when there is none.
std::string OtherNotice(Console& c) {
  if (!c.core.SettingsSaveFailure().empty())
    return "SETTINGS NOT SAVED (trv_lk.ini has the old line): " +
           ReasonOfFileMessage(c.core.SettingsSaveFailure());
  if (!c.core.SettingsReadProblems().empty()) return "SETTINGS: " + c.core.SettingsReadProblems().front();
  if (!c.terminal.MacroFileNotice().empty())
    return c.terminal.MacroFileNotice() + ": " + ReasonOfFileMessage(c.terminal.MacroFileFailure());
  if (!c.station.MasterNotice().empty()) return c.station.MasterNotice();
  if (!c.terminal.SessionLogNotice().empty()) return c.terminal.SessionLogNotice();
  if (!c.link.LineLogNotice().empty()) return c.link.LineLogNotice();
  // The operator must not believe the line changed where the server did not.
  if (const std::string mismatch = c.serial().LineMismatch(); !mismatch.empty())
    return "NETWORK PORT: server set " + mismatch;
  return {};
}

}  // namespace

FaultLogHooks FaultLogHooksOf(Console& c) {
  FaultLogHooks hooks;
  hooks.screenShown = [&c] { return static_cast<int>(c.core.ScreenId()); };
  hooks.showFaultLogScreen = [&c] { ShowScreen(c, kFaultLogScreen); };
  hooks.screenSize = [&c] { return std::pair<int, int>{c.core.ScreenWidth(), c.core.ScreenHeight()}; };
  hooks.recorded = [&c](const FaultRecord& record, int device, int field) {
    c.station.FaultRecorded(record, device, field);
  };
  hooks.cleared = [&c](std::size_t records) { c.station.FaultLogCleared(records); };
  hooks.otherNotice = [&c] { return OtherNotice(c); };
  return hooks;
}

}  // namespace trv

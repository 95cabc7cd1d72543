// A data file that cannot be saved while monitoring (the fault log, or the
// settings following a new line). A fault log that cannot be saved (full disk, folder made read-only) does
// not end monitoring: the records stay in memory, the failure stays on the
// screen, and every new record and the end of the program try again. Only
// an end that still cannot save reports it (exit status 1).
#include <cstring>

#include "core/console.h"
#include "core/main_loop_text.h"

namespace trv {

namespace {

constexpr int kNoticeRow = 30;  // the last row, free on every screen
constexpr int kNoticeWidth = 79;

}  // namespace

void Faults::NoteSaveFailure(const std::string& message) { SaveFailure = message; }

void Faults::NoteSaveSuccess() { SaveFailure.clear(); }

void Faults::ShowSaveFailure() {
  Screen& s = c_.screen();
  std::string notice;
  if (SaveFailing()) {
    notice = "FAULT LOG NOT SAVED (kept, retried at each fault): ";
    // The reason without the path, which the end of the program reports.
    const std::size_t reason = SaveFailure.rfind(": ");
    notice += SaveFailure.substr(reason == std::string::npos ? 0 : reason + 2);
  } else if (!c_.core.SettingsSaveFailure.empty()) {
    notice = "SETTINGS NOT SAVED (trv_lk.ini has the old line): ";
    const std::string& why = c_.core.SettingsSaveFailure;
    const std::size_t reason = why.rfind(": ");
    notice += why.substr(reason == std::string::npos ? 0 : reason + 2);
  } else if (!c_.station.MasterNotice.empty()) {
    notice = c_.station.MasterNotice;
  } else if (!saveNoticeShown_) {
    return;
  }
  notice.resize(kNoticeWidth, ' ');
  const bool failing = SaveFailing() || !c_.core.SettingsSaveFailure.empty() || !c_.station.MasterNotice.empty();
  if (s.TextAt(kNoticeRow, 1, kNoticeWidth) == notice &&
      (!failing || s.ColourAt(kNoticeRow, 1) == c_.colours.FaultColour))
    return;
  WriteOutsideTextWindow(s, kNoticeRow, 1, notice, c_.colours.FaultColour);
  saveNoticeShown_ = failing;
}

}  // namespace trv

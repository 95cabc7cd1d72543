// A data file that cannot be saved while monitoring (the fault log, or the
// settings following a new line). A fault log that cannot be saved (full disk, folder made read-only) does
// not end monitoring: the records stay in memory, the failure stays on the
// screen, and every new record and the end of the program try again. Only
// an end that still cannot save reports it (exit status 1).
#include <algorithm>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/main_loop_text.h"

namespace trv {

namespace {

constexpr int kNoticeRow = 30;  // the last row, free on every screen
constexpr int kNoticeWidth = 79;

// The system's reason at the end of a file message, without the path,
// which the end of the program reports.
std::string ReasonOf(const std::string& message) {
  const std::size_t reason = message.rfind(": ");
  return message.substr(reason == std::string::npos ? 0 : reason + 2);
}

}  // namespace

void Faults::NoteSaveFailure(const std::string& message) { SaveFailure = message; }

void Faults::NoteSaveSuccess() { SaveFailure.clear(); }

std::size_t Faults::UnsavedRecords() const {
  const std::size_t durable = std::min(writer_.DurableMark(), addedTotal_);
  return std::min(FaultLog.size(), addedTotal_ - durable);
}

std::string Faults::UnsavedRecordLines() const {
  std::string lines;
  for (std::size_t i = FaultLog.size() - UnsavedRecords(); i < FaultLog.size(); ++i) {
    lines += FaultLog.LineAt(i);
    lines += '\n';
  }
  return lines;
}

void Faults::ShowSaveFailure() {
  Screen& s = c_.screen();
  std::string notice;
  const bool endRefused = EndRefusedNs >= 0 && c_.platform.clock.MonotonicNs() - EndRefusedNs <= kEndAnywayNs;
  if (endRefused) {
    notice = std::to_string(EndRefusedRecords) + " RECORDS NOT SAVED (" + ReasonOf(SaveFailure) +
             "); F7 within 5 s ends anyway";
  } else if (SaveFailing()) {
    notice = "FAULT LOG NOT SAVED (kept, retried at each fault): ";
    notice += ReasonOf(SaveFailure);
  } else if (!c_.core.SettingsSaveFailure.empty()) {
    notice = "SETTINGS NOT SAVED (trv_lk.ini has the old line): ";
    notice += ReasonOf(c_.core.SettingsSaveFailure);
  } else if (!c_.core.SettingsReadProblems.empty()) {
    notice = "SETTINGS: " + c_.core.SettingsReadProblems.front();
  } else if (!c_.terminal.MacroFileNotice().empty()) {
    notice = c_.terminal.MacroFileNotice() + ": " + ReasonOf(c_.terminal.MacroFileFailure());
  } else if (!c_.station.MasterNotice.empty()) {
    notice = c_.station.MasterNotice;
  } else if (!c_.terminal.SessionLogNotice().empty()) {
    notice = c_.terminal.SessionLogNotice();
  } else if (!c_.link.LineLogNotice.empty()) {
    notice = c_.link.LineLogNotice;
  } else if (const std::string mismatch = c_.serial().LineMismatch(); !mismatch.empty()) {
    // The operator must not believe the line changed where the server did not.
    notice = "NETWORK PORT: server set " + mismatch;
  } else if (!saveNoticeShown_) {
    return;
  }
  notice.resize(kNoticeWidth, ' ');
  const bool failing = endRefused || SaveFailing() || !c_.core.SettingsSaveFailure.empty() ||
                       !c_.core.SettingsReadProblems.empty() || !c_.terminal.MacroFileNotice().empty() ||
                       !c_.station.MasterNotice.empty() || !c_.terminal.SessionLogNotice().empty() ||
                       !c_.link.LineLogNotice.empty() || !c_.serial().LineMismatch().empty();
  if (s.TextAt(kNoticeRow, 1, kNoticeWidth) == notice &&
      (!failing || s.ColourAt(kNoticeRow, 1) == c_.colours.FaultColour))
    return;
  WriteOutsideTextWindow(s, kNoticeRow, 1, notice, c_.colours.FaultColour);
  saveNoticeShown_ = failing;
}

}  // namespace trv

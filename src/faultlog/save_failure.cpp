// A data file that cannot be saved while monitoring (the fault log, or the
// settings following a new line). A fault log that cannot be saved (full disk, folder made read-only) does
// not end monitoring: the records stay in memory, the failure stays on the
// screen, and every new record and the end of the program try again. Only
// an end that still cannot save reports it (exit status 1).
#include <algorithm>
#include <cstring>
#include <string>

#include "core/main_loop_text.h"
#include "faultlog/faults.h"
#include "screens/colour_roles.h"

namespace trv {

namespace {

constexpr int kNoticeRow = 30;  // the last row, free on every screen
constexpr int kNoticeWidth = 79;

}  // namespace

// The path is left to the end of the program, which reports it.
std::string ReasonOfFileMessage(const std::string& message) {
  const std::size_t reason = message.rfind(": ");
  return message.substr(reason == std::string::npos ? 0 : reason + 2);
}

void Faults::NoteSaveFailure(const std::string& message) { saveFailure_ = message; }

void Faults::NoteSaveSuccess() { saveFailure_.clear(); }

std::size_t Faults::UnsavedRecords() const {
  const std::size_t durable = std::min(writer_.DurableMark(), addedTotal_);
  return std::min(faultLog_.size(), addedTotal_ - durable);
}

std::string Faults::UnsavedRecordLines() const {
  std::string lines;
  for (std::size_t i = faultLog_.size() - UnsavedRecords(); i < faultLog_.size(); ++i) {
    lines += faultLog_.LineAt(i);
    lines += '\n';
  }
  return lines;
}

bool Faults::MayEndNow(int64_t nowNs) {
  SaveFaultLogAtExit();  // the last try, waited for
  const std::size_t unsaved = SaveFailing() ? UnsavedRecords() : 0;
  if (unsaved == 0) return true;
  if (endRefusedNs_ >= 0 && nowNs - endRefusedNs_ <= kEndAnywayNs) return true;
  endRefusedNs_ = nowNs;
  endRefusedRecords_ = unsaved;
  ShowSaveFailure();
  return false;
}

void Faults::ShowSaveFailure() {
  Screen& s = platform_.screen;
  std::string notice;
  const bool endRefused = endRefusedNs_ >= 0 && platform_.clock.MonotonicNs() - endRefusedNs_ <= kEndAnywayNs;
  const std::string other = hooks_.otherNotice ? hooks_.otherNotice() : std::string();
  if (endRefused) {
    notice = std::to_string(endRefusedRecords_) + " RECORDS NOT SAVED (" + ReasonOfFileMessage(saveFailure_) +
             "); F7 within 5 s ends anyway";
  } else if (SaveFailing()) {
    notice = "FAULT LOG NOT SAVED (kept, retried at each fault): ";
    notice += ReasonOfFileMessage(saveFailure_);
  } else if (!other.empty()) {
    notice = other;
  } else if (!saveNoticeShown_) {
    return;
  }
  notice.resize(kNoticeWidth, ' ');
  const bool failing = endRefused || SaveFailing() || !other.empty();
  if (s.TextAt(kNoticeRow, 1, kNoticeWidth) == notice &&
      (!failing || s.ColourAt(kNoticeRow, 1) == colours_.FaultColour))
    return;
  WriteOutsideTextWindow(s, kNoticeRow, 1, notice, colours_.FaultColour);
  saveNoticeShown_ = failing;
}

}  // namespace trv

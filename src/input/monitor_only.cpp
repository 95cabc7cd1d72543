// Refusals of a key, on row 30 (outside every screen's text window), so that
// whoever pressed it sees why nothing happened: a watching console, and a
// change of the line that the port cannot follow. And the mark a watching
// console shows on every screen before any key is pressed.
#include <string>

#include "console/console.h"
#include "core/main_loop_text.h"

namespace trv {

namespace {

constexpr int kNoticeRow = 30;
constexpr int kNoticeWidth = 79;
constexpr const char* kRefusal = "MONITOR ONLY: this console does not change the equipment or the records";
constexpr const char* kMark = "MONITOR ONLY";
constexpr int kMarkRow = 1;
constexpr int kMarkColumn = 68;  // to column 79: right of the widest title (column 64)
constexpr const char* kFixedLine = "NETWORK PORT: its line settings are fixed on the server; nothing was sent";

void WriteNotice(Console& c, const std::string& text, int colour) {
  std::string line = text;
  line.resize(kNoticeWidth, ' ');
  WriteOutsideTextWindow(c.screen(), kNoticeRow, 1, line, colour);
}

}  // namespace

void Input::RefuseOnWatchingConsole() { ShowRefusal(kRefusal); }

void Input::KeepMonitorOnlyMark() {
  if (monitorOnly_ == monitorOnlyMarkShown_) return;
  monitorOnlyMarkShown_ = monitorOnly_;
  // The screen keeps it standing through every redraw.
  c_.screen().SetStandingText(kMarkRow, kMarkColumn, monitorOnly_ ? kMark : "", c_.colours.MarkColour);
}

bool Input::RefuseLineChangeOnFixedPort() {
  if (c_.serial().FollowsLineChanges()) return false;
  ShowRefusal(kFixedLine);
  return true;
}

void Input::ShowRefusal(const char* text) {
  // A failed save holds the row: it matters more than this notice.
  if (c_.faults.SaveFailing() || !c_.core.SettingsSaveFailure().empty()) return;
  WriteNotice(c_, text, c_.colours.FaultColour);
  refusalNoticeShown_ = true;
  refusalNoticeText_ = text;
}

void Input::ClearRefusalNotice() {
  if (!refusalNoticeShown_) return;
  refusalNoticeShown_ = false;
  if (c_.faults.SaveFailing() || !c_.core.SettingsSaveFailure().empty()) return;
  const int length = static_cast<int>(std::char_traits<char>::length(refusalNoticeText_));
  if (c_.screen().TextAt(kNoticeRow, 1, length) != refusalNoticeText_)
    return;  // a screen drawn since has the row already
  WriteNotice(c_, "", c_.colours.TextColour);
}

}  // namespace trv

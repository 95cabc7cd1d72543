// The refusal of a watching console, on row 30 (outside every screen's text
// window), so that whoever pressed the key sees why nothing happened.
#include <string>

#include "core/console.h"
#include "core/main_loop_text.h"

namespace trv {

namespace {

constexpr int kNoticeRow = 30;
constexpr int kNoticeWidth = 79;
constexpr const char* kRefusal = "MONITOR ONLY: this console does not change the equipment or the records";

void WriteNotice(Console& c, const std::string& text, int colour) {
  std::string line = text;
  line.resize(kNoticeWidth, ' ');
  WriteOutsideTextWindow(c.screen(), kNoticeRow, 1, line, colour);
}

}  // namespace

void Input::RefuseOnWatchingConsole() {
  // A failed save holds the row: it matters more than this notice.
  if (c_.faults.SaveFailing() || !c_.core.SettingsSaveFailure.empty()) return;
  WriteNotice(c_, kRefusal, c_.colours.FaultColour);
  RefusalNoticeShown = true;
}

void Input::ClearRefusalNotice() {
  if (!RefusalNoticeShown) return;
  RefusalNoticeShown = false;
  if (c_.faults.SaveFailing() || !c_.core.SettingsSaveFailure.empty()) return;
  if (c_.screen().TextAt(kNoticeRow, 1, static_cast<int>(std::char_traits<char>::length(kRefusal))) != kRefusal)
    return;  // a screen drawn since has the row already
  WriteNotice(c_, "", c_.colours.TextColour);
}

}  // namespace trv

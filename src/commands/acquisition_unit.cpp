// AcquireUnitThroughSwitch: the switch unit is asked for a unit's address
// and line settings ("/POLL_A", "/POLL_B"); nothing on the line changes.
#include <algorithm>
#include <string_view>

#include "commands/acquisition_common.h"
#include "commands/acquisition_progress.h"
#include "core/reception.h"
#include "core/settings.h"
#include "link/link.h"
#include "platform/platform.h"
#include "replies/reply_text.h"
#include "screens/screens.h"

namespace trv {

namespace {

using namespace acquisition;

// The text after the first "= " at or after from, up to its line end (the
// next carriage return, or the end mark "]"). False when there is no such "= ".
bool ValueAfter(std::string_view reply, std::size_t from, std::string_view& value) {
  if (from == std::string_view::npos || from > reply.size()) return false;
  const std::size_t eq = reply.find("= ", from);
  if (eq == std::string_view::npos) return false;
  const std::size_t start = eq + 2;
  const std::size_t end = reply.find_first_of(kLineEnds, start);
  value = reply.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  return true;
}

// Copies the three values the switch unit reports into the unit's fields.
// A value the answer does not carry leaves its field as it was.
void TakeReportedSettings(const CommandRooms& r, int unit) {
  Screens& screens = r.screens;
  const std::string_view reply = r.reception.Text();
  std::string_view value;
  if (ValueAfter(reply, 0, value)) {
    screens.CommUtil(unit, kCommAddress).value = value;
    screens.CommUtil(unit, kCommAddress).drawn = 0;
    ScreenField& status = screens.Status(kSwitchUnit, unit == kUnitA ? kSwitchAsa : kSwitchAsb);
    status.value = value;
    status.drawn = 0;
  }
  const std::size_t rate = reply.find("Rate");
  if (rate != std::string_view::npos && ValueAfter(reply, rate, value)) {
    screens.CommUtil(unit, kCommBaudRate).value = value;
    screens.CommUtil(unit, kCommBaudRate).drawn = 0;
  }
  const std::size_t par = rate == std::string_view::npos ? rate : reply.find("Par", rate);
  if (par != std::string_view::npos && ValueAfter(reply, par, value)) {
    screens.CommUtil(unit, kCommParity).value = value;
    screens.CommUtil(unit, kCommParity).drawn = 0;
  }
}

void ShowFailed(const CommandRooms& r, int unit) {
  Screen& screen = r.platform.screen;
  screen.SetTextColour(r.colours.EditableColour);
  r.screens.CommUtil(unit, kCommAcquire).value = "NO ";
  WriteAtMarker(r, unit, "       ");
  WriteAtMarker(r, unit, "FAILED", r.colours.FaultColour);
  screen.SetTextColour(r.colours.TextColour);
}

void ShowNo(const CommandRooms& r, int unit) {
  Screen& screen = r.platform.screen;
  screen.SetTextColour(r.colours.EditableColour);
  r.screens.CommUtil(unit, kCommAcquire).value = "NO ";
  WriteAtMarker(r, unit, "       ");
  WriteAtMarker(r, unit, "NO ");
  screen.SetTextColour(r.colours.TextColour);
}

}  // namespace

void Commands::AcquireUnitThroughSwitch() {
  const CommandRooms& r = r_;
  Screens& screens = r.screens;
  Screen& screen = r.platform.screen;
  const int unit = screens.selection().SelectedDevice() == kUnitA ? kUnitA : kUnitB;

  Link& link = r.link;
  link.NewFrame("<");
  link.AppendToFrame(screens.CommUtil(kSwitchUnit, kCommAddress).value.view());
  link.AppendToFrame("/POLL_");
  link.AppendToFrame(unit == kUnitA ? "A" : "B");
  link.AppendToFrame("\r");

  screen.DisplayCursor(false);
  BlankPollingMarks(r);

  // The wait is bounded, and a key ends it as well. The switch unit asks
  // the unit before it answers, so the bound is never shorter than the
  // long time-out of a request to the switch unit at the rate in force.
  // An answer that comes after this is dropped: the next frame sent starts
  // from an empty buffer and takes only a reply whose head answers it.
  Progress progress(r);
  Blinker blinker(r, unit, &progress);
  const uint32_t ticks =
      std::max(AttemptTicksOf(r.settings.BaudIndex()), r.link.ReplyTimeoutFor(1, r.settings.BaudIndex()));
  progress.ShowWait(std::string("Acquire Comm?  asking the switch unit for unit ") + (unit == kUnitA ? "A" : "B") +
                        "'s address and line settings",
                    ticks);
  const Outcome outcome = Exchange(r, blinker, ticks, true);
  progress.Clear();
  const bool keyWaiting = r.platform.keyboard.KeyWaiting();

  if (outcome == Outcome::Reply) {
    const std::string_view reply = r.reception.Text();
    if (reply.find('?') == std::string_view::npos) {
      const bool unable = reply.find("Unable") != std::string_view::npos;
      if (!unable) TakeReportedSettings(r, unit);
      screens.CommUtil(unit, kCommAcquire).value = "NO ";
      r.up.changeScreen(kCommUtilScreen);
      screens.InvalidateScreenFields();
      screens.DrawCommOfDevice(unit);
      // The marker is written after the column's redraw, which would
      // otherwise cover "FAILED" with the field's "NO ".
      if (unable) {
        ShowFailed(r, unit);
      } else {
        WriteAtMarker(r, unit, "       ");
        WriteAtMarker(r, unit, "NO ");
      }
      // The unit is polled next.
      r.up.pollNext(unit);
    }
    // Handled here: the answer must not reach the reply dispatcher as the
    // answer to a poll.
    ResetReply(r);
  } else if (outcome == Outcome::TimedOut) {
    // The switch unit did not answer in time.
    ShowFailed(r, unit);
    r.link.ReplyTimedOut = false;
    ResetReply(r);
  } else {
    ResetReply(r);  // a key ended the wait; anything that came is dropped
  }
  if (keyWaiting) ShowNo(r, unit);
  screen.DisplayCursor(true);
  r.up.endFieldEdit();
}

}  // namespace trv

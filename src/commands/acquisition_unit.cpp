// AcquireUnitThroughSwitch: the switch unit is asked for a unit's address
// and line settings ("/POLL_A", "/POLL_B"); nothing on the line changes.
#include <algorithm>
#include <string_view>

#include "commands/acquisition_common.h"
#include "commands/acquisition_progress.h"
#include "core/console.h"
#include "replies/reply_text.h"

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
void TakeReportedSettings(Console& c, int unit) {
  Screens& screens = c.screens;
  const std::string_view reply = c.core.reception.Text();
  std::string_view value;
  if (ValueAfter(reply, 0, value)) {
    screens.CommUtil(unit, kCommAddress).value = value;
    screens.CommUtil(unit, kCommAddress).drawn = 0;
    ScreenField& status = screens.Status(kSwitchUnit, unit == kUnitA ? 4 : 5);  // "ASA = ", "ASB = "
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

void ShowFailed(Console& c, int unit) {
  Screen& screen = c.screen();
  screen.SetTextColour(c.colours.EditableColour);
  c.screens.CommUtil(unit, kCommAcquire).value = "NO ";
  WriteAtMarker(c, unit, "       ");
  WriteAtMarker(c, unit, "FAILED", c.colours.FaultColour);
  screen.SetTextColour(c.colours.TextColour);
}

void ShowNo(Console& c, int unit) {
  Screen& screen = c.screen();
  screen.SetTextColour(c.colours.EditableColour);
  c.screens.CommUtil(unit, kCommAcquire).value = "NO ";
  WriteAtMarker(c, unit, "       ");
  WriteAtMarker(c, unit, "NO ");
  screen.SetTextColour(c.colours.TextColour);
}

}  // namespace

void Commands::AcquireUnitThroughSwitch() {
  Console& c = c_;
  Screens& screens = c.screens;
  Core& core = c.core;
  Screen& screen = c.screen();
  const int unit = screens.selection().SelectedDevice() == kUnitA ? kUnitA : kUnitB;

  BoundedText<148>& frame = c.link.CommandFrame;
  frame.Assign("<");
  frame.Append(screens.CommUtil(kSwitchUnit, kCommAddress).value.view());
  frame.Append("/POLL_");
  frame.Append(unit == kUnitA ? "A" : "B");
  frame.Append("\r");

  screen.DisplayCursor(false);
  BlankPollingMarks(c);

  // The wait is bounded, and a key ends it as well. The switch unit asks
  // the unit before it answers, so the bound is never shorter than the
  // long time-out of a request to the switch unit at the rate in force.
  // An answer that comes after this is dropped: the next frame sent starts
  // from an empty buffer and takes only a reply whose head answers it.
  Progress progress(c);
  Blinker blinker(c, unit, &progress);
  const uint32_t ticks =
      std::max(AttemptTicksOf(c.settings.BaudIndex), c.link.ReplyTimeoutFor(1, c.settings.BaudIndex));
  progress.ShowWait(std::string("Acquire Comm?  asking the switch unit for unit ") + (unit == kUnitA ? "A" : "B") +
                        "'s address and line settings",
                    ticks);
  const Outcome outcome = Exchange(c, blinker, ticks, true);
  progress.Clear();
  const bool keyWaiting = c.platform.keyboard.KeyWaiting();

  if (outcome == Outcome::Reply) {
    const std::string_view reply = core.reception.Text();
    if (reply.find('?') == std::string_view::npos) {
      const bool unable = reply.find("Unable") != std::string_view::npos;
      if (!unable) TakeReportedSettings(c, unit);
      screens.CommUtil(unit, kCommAcquire).value = "NO ";
      core.ChangeScreen(kCommUtilScreen);
      screens.InvalidateScreenFields();
      screens.DrawCommOfDevice(unit);
      // The marker is written after the column's redraw, which would
      // otherwise cover "FAILED" with the field's "NO ".
      if (unable) {
        ShowFailed(c, unit);
      } else {
        WriteAtMarker(c, unit, "       ");
        WriteAtMarker(c, unit, "NO ");
      }
      // The unit is polled next.
      c.devices.OpenOnlyTurnOf(unit);
    }
    // Handled here: the answer must not reach the reply dispatcher as the
    // answer to a poll.
    ResetReply(c);
  } else if (outcome == Outcome::TimedOut) {
    // The switch unit did not answer in time.
    ShowFailed(c, unit);
    c.link.ReplyTimedOut = false;
    ResetReply(c);
  } else {
    ResetReply(c);  // a key ended the wait; anything that came is dropped
  }
  if (keyWaiting) ShowNo(c, unit);
  screen.DisplayCursor(true);
  core.EndFieldEdit();
}

}  // namespace trv

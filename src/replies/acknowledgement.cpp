// The reply to a command built from an edited field: the accepted value, its
// effects on other fields, the port and the poll cycle, or the refusal.
#include <string_view>

#include "core/settings.h"
#include "core/tick_wait.h"
#include "devices/device_state.h"
#include "link/line_settings.h"
#include "link/link.h"
#include "platform/platform.h"
#include "replies/replies.h"
#include "replies/reply_text.h"
#include "screens/colour_roles.h"
#include "screens/screens.h"

namespace trv {

namespace {

// The text after the first "_" of the reply, up to its line end: the first
// carriage return, or the end mark "]" when no carriage return comes first
// (empty when the reply holds no "_"). Values end at the same place in
// every branch.
std::string_view AcknowledgedText(std::string_view reply) {
  return LineFrom(AfterFirstUnderscore(reply), 0);
}

}  // namespace

CommandTarget Replies::SelectedTarget() const {
  const Screens& s = screens_;
  CommandTarget target;
  target.screenId = static_cast<uint8_t>(up_.screenId());
  target.device = static_cast<uint8_t>(DeviceAt(s.selection().SelectedDevice()).position);
  target.field = s.selection().SelectedField();
  target.valueBefore = s.selection().ValueBeforeEdit();
  target.entry = up_.entryNumber();
  target.movesPcLine = target.screenId == kCommUtilScreen &&
                       (target.field == kCommBaudRate || target.field == kCommParity) &&
                       FacesPcLine(settings_, target.device);
  return target;
}

void Replies::AcknowledgementBranch(std::string_view reply) {
  // The command in flight, if there is one; else the field selected.
  const RequestLedger& requests = link_.Requests();
  AcknowledgeTarget(requests.IsCommand() ? requests.Current().command : SelectedTarget(), reply);
}

void Replies::AcknowledgeCommand(const RequestInFlight& request, std::string_view reply) {
  AcknowledgeTarget(request.command, reply);
}

void Replies::AcknowledgeTarget(const CommandTarget& target, std::string_view reply) {
  Screens& s = screens_;

  // EditBuffer holds 36 characters; a longer answer is cut there. It is
  // refused below in any case, no field being that wide.
  const std::string_view answer = AcknowledgedText(reply);
  BoundedText<37> value;
  value = answer;

  const int screenId = target.screenId;
  const int device = target.device;
  const int field = target.field;
  // What the operator sees and edits now: the command's field may have
  // left the screen (a screen change after Esc), another field may be
  // selected, another entry may be open. Only the field the command
  // changed takes its answer; the screen shows it only where it is shown,
  // and an entry opened since keeps its text.
  const bool shown = up_.screenId() == screenId;
  const bool selected = shown && DeviceAt(s.selection().SelectedDevice()).position == device &&
                        s.selection().SelectedField() == field;
  const bool ownEntry = !up_.editActive() || up_.entryNumber() == target.entry;
  const bool useSelection = selected && ownEntry;
  ScreenField* entry = screenId >= kStatusScreen && screenId <= kCommUtilScreen ? s.EntryOf(screenId, device, field)
                                                                                 : nullptr;
  if (entry != nullptr && !entry->hasValue) entry = nullptr;

  if (entry != nullptr) {
    const int lockDevice = screenId == kPreselectScreen ? PreselectUnitOf(device) : device;
    if (answer.size() > static_cast<std::size_t>(entry->width > 0 ? entry->width : 0)) {
      up_.commandAnswered(false, answer, device);
      // Refused: whatever the entry stepped on the PC's line is undone.
      if (target.movesPcLine) link_.ReturnToAgreedLine();
      ShowRefusalAt(*entry, target, devices_.At(lockDevice).Locked() ? "LOCK" : "ERR", shown, useSelection);
      return;
    }
    // What the acknowledgement does besides taking its value: the port and
    // the settings, the poll, other fields (replies/acknowledged_fields.cpp).
    if (const AcknowledgedField* row = AcknowledgedFieldOf(target)) {
      const Acknowledgement ack{target, answer, shown, FacesPcLine(settings_, device)};
      (this->*row->apply)(ack, value);
    }
    up_.commandAnswered(true, answer, device);
    entry->value = value;
    entry->drawn = 0;
    if (useSelection) {
      s.BlankSelectedField();
      WriteInColour(entry->value.view(), colours_.EditableColour);
      s.PlaceCursorOnSelectedField();
    } else if (shown) {
      WriteAtEntry(*entry, entry->value.view(), colours_.EditableColour);
    }
  }

  if (useSelection) {
    s.selection().ReplaceEditText(value.view());
    s.selection().RewindEditPointer();
    s.LoadSelection();
  }
}

void Replies::WriteInColour(std::string_view text, int colour) {
  Screen& screen = platform_.screen;
  screen.SetTextColour(colour);
  screen.OutText(text);
  screen.SetTextColour(colours_.TextColour);
}

void Replies::WriteAtEntry(const ScreenField& entry, std::string_view text, int colour) {
  Screen& screen = platform_.screen;
  const TextPosition saved = screen.GetTextPosition();
  screen.SetTextPosition(entry.row, entry.column);
  screen.OutText("    ");
  screen.SetTextPosition(entry.row, entry.column);
  WriteInColour(text, colour);
  screen.SetTextPosition(saved.row, saved.column);
}

void Replies::ShowCommandRefused(const char* word) {
  ScreenField* entry = screens_.SelectedEntry();
  if (entry == nullptr) return;
  ShowRefusalAt(*entry, SelectedTarget(), word, true, true);
}

void Replies::ShowRefusalAt(ScreenField& entry, const CommandTarget& target, const char* word, bool shown,
                            bool useSelection) {
  Screens& s = screens_;
  const std::string_view w = word != nullptr ? word : "ERR";
  const bool lock = w == "LOCK";
  FieldValue before = target.valueBefore;
  const std::size_t blank = before.Find(" ");
  if (blank != std::string_view::npos) before.Truncate(blank);
  if (!shown) {
    // Not on the screen: the field simply keeps its old value.
    entry.value = before;
    entry.drawn = 0;
    return;
  }
  Screen& screen = platform_.screen;
  const TextPosition saved = screen.GetTextPosition();
  const bool switchUnitColumn = settings_.Redundant() == 1 && target.device == 0;
  screen.SetTextPosition(entry.row, entry.column);
  screen.OutText(lock || switchUnitColumn ? "       " : "        ");
  screen.SetTextPosition(entry.row, entry.column);
  WriteInColour(w, colours_.FaultColour);

  // The answer has come: its reply timer ends here. The pause has a count of
  // its own (it used to borrow the reply timer's, and dropped that timer's
  // handle without stopping it).
  link_.StopReplyTimer();
  uint32_t pause = RefusalDelayTicks;
  WaitOnTickCount(platform_, pause);

  const bool inactive = !lock && target.valueBefore.Contains('/');
  const int colour = inactive ? colours_.InactiveColour : colours_.EditableColour;
  entry.value = before;
  if (useSelection) {
    s.BlankSelectedField();
    WriteInColour(target.valueBefore.view(), colour);
    s.selection().ReplaceEditText(target.valueBefore.view());
    s.StoreEditedValue();
    s.LoadSelection();
    s.PlaceCursorOnSelectedField();
  } else {
    screen.SetTextPosition(entry.row, entry.column);
    screen.OutText("    ");
    screen.SetTextPosition(entry.row, entry.column);
    WriteInColour(target.valueBefore.view(), colour);
    screen.SetTextPosition(saved.row, saved.column);
  }
}

}  // namespace trv

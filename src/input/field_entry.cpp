// Field entry on the status, pre-select and comm/util screens: moving within
// the selected field, typing over it, confirming and cancelling.
#include "input/field_entry.h"

#include <string>

#include "console/console.h"
#include "core/tick_wait.h"
#include "link/line_settings.h"

namespace trv {

namespace {

// The field's first column plus the entry position.
int EntryScreenColumn(const ScreenField& f, int entryColumn) { return f.column + entryColumn - 1; }

}  // namespace

void PlaceEntryCursor(Console& c) {
  const ScreenField* f = c.screens.SelectedEntry();
  if (f == nullptr) return;
  c.screen().SetTextPosition(f->row, EntryScreenColumn(*f, c.screens.selection().EntryColumn()));
}

void WriteInColour(Console& c, std::string_view text, int colour) {
  c.screen().SetTextColour(colour);
  c.screen().OutText(text);
  c.screen().SetTextColour(c.colours.TextColour);
}

void WriteEntryText(Console& c, std::string_view text) {
  Screen& screen = c.screen();
  screen.SetTextEmphasis(true);
  screen.OutText(text);
  screen.SetTextEmphasis(false);
}

bool Input::RefusePcLineEntryOnFixedPort() {
  // The speed and parity of the device on the PC's port move the PC's line.
  const Selection& s = c_.screens.selection();
  const bool pcLineField = c_.core.ScreenId() == kCommUtilScreen &&
                           (s.SelectedField() == kCommBaudRate || s.SelectedField() == kCommParity) &&
                           FacesPcLine(c_.settings, s.SelectedDevice());
  return pcLineField && RefuseLineChangeOnFixedPort();
}

void Input::BeginFieldEdit() {
  if (c_.core.BeginEntry()) {
    // Begun while a poll is out: that poll's reply would fill the fields
    // under the operator's typing; it is dropped.
    if (c_.core.KeyboardHeld() && c_.link.RequestOutstanding()) c_.link.AbandonRequest();
  }
  lastKeyNs_ = c_.platform.clock.MonotonicNs();
  c_.devices.At(DeviceSlot(c_.screens.selection().SelectedDevice())).HoldForEdit();
}

void Input::MoveEntryRight() {
  Screens& s = c_.screens;
  const ScreenField* f = s.SelectedEntry();
  if (f == nullptr || f->width <= 0) return;
  s.selection().StepEntryRight(f->width);
  PlaceEntryCursor(c_);
}

void Input::MoveEntryLeft() {
  Screens& s = c_.screens;
  const ScreenField* f = s.SelectedEntry();
  if (f == nullptr || f->width <= 0) return;
  s.selection().StepEntryLeft(f->width);
  PlaceEntryCursor(c_);
}

void Input::TypeCharacter() {
  Screens& s = c_.screens;
  char ch = keyBuffer_[0];
  if (ch >= 'a' && ch <= 'z') {
    ch = static_cast<char>(ch - 'a' + 'A');
    keyBuffer_ = std::string_view(&ch, 1);
  }
  const ScreenField* f = s.SelectedEntry();
  if (f == nullptr || !f->hasValue || f->width <= 0 || ch == '\0') return;
  if (f->value.Contains("N/A")) return;
  if (RefusePcLineEntryOnFixedPort()) return;
  BeginFieldEdit();
  const std::string_view typed(&ch, 1);
  if (s.selection().EntryColumn() <= f->width) {
    PlaceEntryCursor(c_);
    WriteEntryText(c_, typed);
    s.selection().TypeAtPointer(ch);
  } else {
    // The field is full: the key replaces the last character.
    c_.screen().SetTextPosition(f->row, EntryScreenColumn(*f, s.selection().EntryColumn() - 1));
    WriteEntryText(c_, typed);
    s.selection().RetypeBeforePointer(ch);
  }
}

void Input::BackspaceInField() {
  Screens& s = c_.screens;
  if (s.selection().EntryColumn() <= 1 || s.SelectedEntry() == nullptr) return;
  s.selection().BackOverTyped();
  PlaceEntryCursor(c_);
  WriteEntryText(c_, " ");
  PlaceEntryCursor(c_);
}

void Input::ConfirmField() {
  Screens& s = c_.screens;
  if (s.SelectedEntry() == nullptr) return;
  if (!c_.core.EditActive()) {
    // Nothing was changed: nothing is sent, the field flashes "ERR".
    s.LoadSelection();
    const bool switchUnitColumn = c_.settings.Redundant() == 1 && s.selection().SelectedDevice() == 0;
    c_.screen().OutText(std::string(switchUnitColumn ? 7 : 8, ' '));
    s.PlaceCursorOnSelectedField();
    WriteInColour(c_, "ERR", c_.colours.FaultColour);
    uint32_t ticks = Replies::RefusalDelayTicks;
    WaitOnTickCount(c_.platform, ticks);
    s.BlankSelectedField();
    const Selection::EditText& edit = s.selection().EditBuffer();
    const int colour = edit.Contains("N/A") ? c_.colours.InactiveColour : c_.colours.EditableColour;
    WriteInColour(c_, edit.view(), colour);
    s.PlaceCursorOnSelectedField();
    return;
  }
  s.selection().LayTypedOverValue();
  s.StoreEditedValue();
  c_.core.SendForScreenShown();
  c_.commands.ApplyEditedField(c_.core.ScreenId());
}

void Input::CancelField() {
  Screens& s = c_.screens;
  const ScreenField* f = s.SelectedEntry();
  if (f == nullptr) return;
  // A step of the PC's line is undone while its command has not left; once
  // sent, its acknowledgement decides (the equipment may have moved).
  const RequestLedger& requests = c_.link.Requests();
  const bool sent = requests.IsCommand() && requests.Current().command.entry == c_.core.EntryNumber();
  if (c_.core.EditActive() && !sent) c_.link.ReturnToAgreedLine();
  c_.core.EndFieldEdit();
  s.selection().RewindEditPointer();
  s.BlankSelectedField();
  const bool inactive = c_.core.ScreenId() == kStatusScreen && f->value.Contains('/');
  WriteInColour(c_, f->value.view(), inactive ? c_.colours.InactiveColour : c_.colours.EditableColour);
  s.PlaceCursorOnSelectedField();
}

}  // namespace trv

// The selection and the small operations on the selected entry, and the
// positioned text output every screen uses.
#include <string_view>

#include "core/console.h"
#include "screens/draw_rules.h"
#include "screens/screens.h"

namespace trv {

namespace {

// Blanks that clear a pre-select value before it is drawn again: the
// frequencies are eight characters wide, the programme marks three, the
// attenuations and the PROG/CLR choice four.
int PreselectBlankWidth(int field) {
  switch (field % kPreselectFieldsPerDevice % 6) {
    case 1:
    case 2: return 8;
    case 3: return 3;
    default: return 4;
  }
}

bool HasFieldTable(int screenId) {
  const ScreenDescriptor* screen = FindScreen(screenId);
  return screen != nullptr && screen->HasFields();
}

constexpr std::string_view kBlanks = "                ";  // 16 blanks

}  // namespace

void Screens::WriteAt(int row, int column, std::string_view text, int colour) {
  Screen& s = c_.screen();
  const int previous = s.GetTextColour();
  s.SetTextColour(colour);
  s.SetTextPosition(row, column);
  s.OutText(text);
  s.SetTextColour(previous);
}

void Screens::WriteAt(int row, int column, std::string_view text) {
  Screen& s = c_.screen();
  s.SetTextPosition(row, column);
  s.OutText(text);
}

void Screens::LoadSelection() {
  if (HasFieldTable(c_.core.ScreenId())) {
    const ScreenField* entry = SelectedEntry();
    // The switch unit's empty comm/util entries hold nothing to copy; an
    // empty selection is safer than a stale one from another field.
    if (entry != nullptr && entry->hasValue)
      MergeBuffer = entry->value;
    else
      MergeBuffer.Clear();
  }
  EditBuffer = MergeBuffer;
  ValueBeforeEdit = MergeBuffer;
  EditPointer = 0;
}

void Screens::PlaceCursorOnSelectedField() {
  int screenId = c_.core.ScreenId();
  if (screenId != kStatusScreen && screenId != kPreselectScreen) screenId = kCommUtilScreen;
  const ScreenField* entry = EntryOf(screenId, SelectedDevice, SelectedField);
  if (entry != nullptr && entry->hasValue && entry->row > 0)
    c_.screen().SetTextPosition(entry->row, entry->column);
  EntryColumn = 1;
}

void Screens::BlankSelectedField() {
  if (!HasFieldTable(c_.core.ScreenId())) return;
  PlaceCursorOnSelectedField();
  c_.screen().OutText(kBlanks.substr(0, 4));
  PlaceCursorOnSelectedField();
}

void Screens::BlankSelectedFieldByWidth() {
  PlaceCursorOnSelectedField();
  const int width = c_.core.ScreenId() == kPreselectScreen ? PreselectBlankWidth(SelectedField) : 4;
  c_.screen().OutText(kBlanks.substr(0, static_cast<std::size_t>(width)));
  PlaceCursorOnSelectedField();
}

void Screens::InvalidateScreenFields() {
  const ScreenDescriptor* screen = FindScreen(c_.core.ScreenId());
  if (screen == nullptr) return;
  for (int d = screen->fields.firstDevice; d < 3; ++d)
    for (int f = 0; f < screen->fields.fieldsPerDevice; ++f) (this->*screen->fields.entry)(d, f).drawn = 0;
}

void Screens::StoreEditedValue() {
  EditPointer = 0;
  const std::size_t blank = EditBuffer.Find(" ");
  if (blank != std::string_view::npos) EditBuffer.Truncate(blank);
  ScreenField* entry = SelectedEntry();
  if (entry != nullptr && entry->hasValue) entry->value = EditBuffer;
}

void Screens::ClearFaultLatches() {
  for (int f = 10; f <= 19; ++f) Status(kSwitchUnit, f).faultLatched = 0;
  for (int d = kUnitA; d <= kUnitB; ++d)
    for (int f = 9; f <= 25; ++f) Status(d, f).faultLatched = 0;
  InvalidateScreenFields();
}

int PreselectBlankWidthOf(int field) { return PreselectBlankWidth(field); }

}  // namespace trv

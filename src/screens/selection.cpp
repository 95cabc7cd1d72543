// The selection and the small operations on the selected entry, and the
// positioned text output every screen uses.
#include <string_view>

#include "platform/screen/screen.h"
#include "screens/draw_rules.h"
#include "screens/screens.h"
#include "screens/selection.h"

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
  Screen& s = screen_;
  const int previous = s.GetTextColour();
  s.SetTextColour(colour);
  s.SetTextPosition(row, column);
  s.OutText(text);
  s.SetTextColour(previous);
}

void Screens::WriteAt(int row, int column, std::string_view text) {
  Screen& s = screen_;
  s.SetTextPosition(row, column);
  s.OutText(text);
}

void Screens::LoadSelection() {
  if (HasFieldTable(ShownScreen())) {
    const ScreenField* entry = SelectedEntry();
    // The switch unit's empty comm/util entries hold nothing to copy; an
    // empty selection is safer than a stale one from another field.
    selection_.TakeSelectedValue(entry != nullptr && entry->hasValue ? entry->value.view() : std::string_view());
  }
  selection_.BeginEdit();
}

void Screens::PlaceCursorOnSelectedField() {
  // Off the field screens the cursor goes where the comm/util screen has
  // the selected field.
  int screenId = ShownScreen();
  if (!HasFieldTable(screenId)) screenId = kCommUtilScreen;
  const ScreenField* entry = EntryOf(screenId, selection_.SelectedDevice(), selection_.SelectedField());
  if (entry != nullptr && entry->hasValue && entry->row > 0) screen_.SetTextPosition(entry->row, entry->column);
  selection_.ReturnToFirstColumn();
}

void Screens::BlankSelectedField() {
  if (!HasFieldTable(ShownScreen())) return;
  PlaceCursorOnSelectedField();
  screen_.OutText(kBlanks.substr(0, 4));
  PlaceCursorOnSelectedField();
}

void Screens::BlankSelectedFieldByWidth() {
  PlaceCursorOnSelectedField();
  const ScreenDescriptor* screen = FindScreen(ShownScreen());
  const bool byField = screen != nullptr && screen->fields.blankWidth != nullptr;
  const int width = byField ? screen->fields.blankWidth(selection_.SelectedField()) : 4;
  screen_.OutText(kBlanks.substr(0, static_cast<std::size_t>(width)));
  PlaceCursorOnSelectedField();
}

void Screens::InvalidateScreenFields() {
  const ScreenDescriptor* screen = FindScreen(ShownScreen());
  if (screen == nullptr) return;
  for (int d = screen->fields.firstDevice; d < 3; ++d)
    for (int f = 0; f < screen->fields.fieldsPerDevice; ++f) (this->*screen->fields.entry)(d, f).drawn = 0;
}

void Screens::StoreEditedValue() {
  const Selection::EditText& edited = selection_.EndEdit();
  ScreenField* entry = SelectedEntry();
  if (entry != nullptr && entry->hasValue) entry->value = edited;
}

void Screens::ClearFaultLatches() {
  for (int f = 10; f <= 19; ++f) Status(kSwitchUnit, f).faultLatched = 0;
  for (int d = kUnitA; d <= kUnitB; ++d)
    for (int f = 9; f <= 25; ++f) Status(d, f).faultLatched = 0;
  InvalidateScreenFields();
}

int PreselectBlankWidthOf(int field) { return PreselectBlankWidth(field); }

void Selection::MoveToField(int device, int field) {
  device_ = static_cast<uint8_t>(device);
  field_ = static_cast<uint8_t>(field);
  column_ = 1;
}

bool Selection::AdvanceEntryColumn(int lastColumn) {
  if (column_ >= lastColumn) return false;
  ++column_;
  return true;
}

bool Selection::BackEntryColumn() {
  if (column_ <= 1) return false;
  --column_;
  return true;
}

void Selection::BeginEdit() {
  edit_ = merge_;
  before_ = merge_;
  pointer_ = 0;
}

void Selection::StepEntryRight(int width) {
  if (column_ <= width) {
    ++column_;
    ++pointer_;
  } else {
    column_ = 1;
    pointer_ = 0;
  }
}

void Selection::StepEntryLeft(int width) {
  if (column_ > 1) {
    --column_;
    StepPointerBack();
  } else {
    column_ = static_cast<uint8_t>(width);
    pointer_ = static_cast<std::size_t>(width - 1);
  }
}

void Selection::TypeAtPointer(char ch) {
  StoreTyped(pointer_, ch);
  ++pointer_;
  ++column_;
}

void Selection::RetypeBeforePointer(char ch) {
  if (pointer_ > 0) StoreTyped(pointer_ - 1, ch);
}

void Selection::BackOverTyped() {
  if (column_ <= 1) return;
  --column_;
  StepPointerBack();
}

void Selection::ReplaceEditText(std::string_view text) { edit_ = text; }

void Selection::LayTypedOverValue() {
  if (merge_.size() < edit_.size()) {
    merge_ = edit_;
  } else {
    for (std::size_t i = 0; i < edit_.size(); ++i) merge_.SetAt(i, edit_[i]);
  }
  edit_ = merge_;
}

const Selection::EditText& Selection::EndEdit() {
  pointer_ = 0;
  const std::size_t blank = edit_.Find(" ");
  if (blank != std::string_view::npos) edit_.Truncate(blank);
  return edit_;
}

// A position past the end of the text (the entry position was moved there
// with the cursor keys) is reached by blanks rather than by whatever the
// buffer held.
void Selection::StoreTyped(std::size_t pos, char ch) {
  while (edit_.size() < pos) {
    const std::size_t before = edit_.size();
    edit_.Append(' ');
    if (edit_.size() == before) return;
  }
  edit_.PutAt(pos, ch);
}

// The column and the pointer move together, but a pointer already at the
// start stays there rather than wrapping to the far end of the buffer.
void Selection::StepPointerBack() {
  if (pointer_ > 0) --pointer_;
}

}  // namespace trv

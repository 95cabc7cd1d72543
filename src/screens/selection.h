// The selection: which device's field the cursor is on, where in it the
// entry stands, and the texts of an edit (what is typed, what was there
// when the field was selected). Input, commands, replies and the terminal's
// key-definition screen all move it; each move is one operation here, so
// the column and the edit pointer can only change together where they
// belong together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/bounded_text.h"

namespace trv {

class Selection {
 public:
  using EditText = BoundedText<37>;
  using FieldText = BoundedText<10>;

  // ---- What is selected ----
  uint8_t SelectedDevice() const { return device_; }
  uint8_t SelectedField() const { return field_; }
  // Selects (device, field); the entry starts again at its first column.
  void MoveToField(int device, int field);

  // ---- The entry column: 1 is the field's first column ----
  uint8_t EntryColumn() const { return column_; }
  void ReturnToFirstColumn() { column_ = 1; }
  // One column on, unless the entry stands at lastColumn already; false
  // when it did not move.
  bool AdvanceEntryColumn(int lastColumn);
  // One column back, unless at the first; false when it did not move.
  bool BackEntryColumn();

  // ---- The edit: the typed text and the pointer into it ----
  const EditText& EditBuffer() const { return edit_; }
  std::size_t EditPointer() const { return pointer_; }
  // The value of the field as it was when selected, and the text typing is
  // laid over when confirmed.
  const FieldText& ValueBeforeEdit() const { return before_; }
  const FieldText& MergeBuffer() const { return merge_; }

  // Takes the selected field's value as the text an edit starts from (a
  // field without a value gives the empty text).
  void TakeSelectedValue(std::string_view value) { merge_ = value; }
  // Starts an edit from the value taken: nothing typed, pointer at 0.
  void BeginEdit();
  // Column and pointer one step right within a field width characters
  // wide; past its end both go back to its start.
  void StepEntryRight(int width);
  // Column and pointer one step left; from the start both go to the
  // field's last character.
  void StepEntryLeft(int width);
  // Types ch at the pointer; column and pointer move on.
  void TypeAtPointer(char ch);
  // The field is full: ch replaces the character before the pointer.
  void RetypeBeforePointer(char ch);
  // Backspace: column and pointer one step back, the text kept.
  void BackOverTyped();
  // The edit text becomes text (a stepped choice, an answer shown).
  void ReplaceEditText(std::string_view text);
  void RewindEditPointer() { pointer_ = 0; }
  // Lays the typed text over the value as it was at selection: typing the
  // first characters of a longer value replaces only those.
  void LayTypedOverValue();
  // Ends the edit: the pointer back at 0, the text cut at its first blank.
  // Returns the text the field takes.
  const EditText& EndEdit();

 private:
  void StoreTyped(std::size_t pos, char ch);
  void StepPointerBack();

  uint8_t device_ = 0;
  uint8_t field_ = 0;
  uint8_t column_ = 1;
  EditText edit_;
  FieldText merge_;
  FieldText before_;
  std::size_t pointer_ = 0;  // index into edit_
};

}  // namespace trv

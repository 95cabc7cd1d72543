// Small helpers shared by the field-entry operations.
#pragma once

#include <cstdint>
#include <string_view>

namespace trv {

struct Console;

// A device index as the tables use it: 0, 1, anything else 2.
inline int DeviceSlot(int device) { return device == 0 || device == 1 ? device : 2; }

// Moves the text cursor to the entry position within the selected field.
void PlaceEntryCursor(Console& c);

// Writes text at the text cursor in colour, then makes the text colour
// TextColour again.
void WriteInColour(Console& c, std::string_view text, int colour);

// Writes the text of an open entry at the text cursor, emphasised so that a
// terminal without colours still shows which field is being changed.
void WriteEntryText(Console& c, std::string_view text);

}  // namespace trv

// The screen for the browser: the cells that changed between two copies of
// the screen model, and the font and palette the page draws them with, so
// that the page paints the same pixels as the PNG writer.
#pragma once

#include <string>

#include "platform/picture/psf_font.h"
#include "platform/screen/screen.h"

namespace trv {

// A JSON array of [row, column, byte, colour, pixels] (row and column
// 1-based) for each cell of now that differs from before (every cell when
// before is null). pixels is one hex digit when all 128 pixels of the cell
// have that colour index, else 128 digits, row by row. When both are
// copies of one screen taken at different times (copiesOfOneScreen), a row
// whose RowGeneration is the same in both is known unchanged unread.
std::string ChangedCellsJson(const Screen& now, const Screen* before, bool copiesOfOneScreen = false);

// {"palette": 16 "#rrggbb", "glyphs": 256 texts of 32 hex digits}: the rows
// the picture draws for each byte ("" for a blank).
std::string FontJson(const PsfFont* font);

}  // namespace trv

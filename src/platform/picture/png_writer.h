// A picture of the screen model: its 640 x 480 pixels in the PC's 16-colour
// palette with the text cells drawn over them in an 8 x 16 console font.
#pragma once

#include <string>

#include "platform/picture/psf_font.h"
#include "platform/screen/screen.h"

namespace trv {

// The palette's red, green and blue of colour index 0 to 15.
struct PaletteColour {
  unsigned char r, g, b;
};
PaletteColour PcPaletteColour(int index);

// Writes the picture to path; false when the file cannot be written. When
// the font cannot be read, text cells are drawn as outlines and stderr says
// so.
bool WriteScreenPng(const Screen& screen, const std::string& path,
                    const std::string& fontPath = kDefaultFontPath);

// The same picture as PNG bytes in png, with a font already loaded (null:
// outlines); false when it could not be encoded.
bool EncodeScreenPng(const Screen& screen, const PsfFont* font, std::string& png);

// The 16 rows the picture draws for a cell holding byte ch (bit 7 the
// leftmost pixel): null for a blank, an outline without a font. Other
// renderers of the picture (the browser's) draw from the same rows.
const uint8_t* CellGlyph(const PsfFont* font, uint8_t ch);

}  // namespace trv

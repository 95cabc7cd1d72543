// The PC's character set (code page 437) as Unicode, so that every byte a
// cell holds is shown as the glyph a PC screen would show, and never as a
// control character that could move the terminal's cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trv {

// The Unicode code point of the glyph shown for byte b. Never a control
// character: 0 and 255 show as blanks.
char32_t Cp437Glyph(uint8_t b);

// The byte whose glyph is code point u, or -1 when the character set has none
// (for typed characters that arrive from the terminal as Unicode).
int Cp437ByteOf(char32_t u);

// The bytes as UTF-8 text a reader can show: printable ASCII as it is, every
// other byte as its glyph, so that no control character passes.
std::string VisibleUtf8(std::string_view bytes);

}  // namespace trv

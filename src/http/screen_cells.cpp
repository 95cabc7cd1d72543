/*
 * Turns the screen model into the JSON texts the browser draws from. ChangedCellsJson narrows the
 * work by row, then by cell, and AppendCell writes what is left. A cell carries its byte and
 * colour apart from its pixels, so the reader needs the glyphs and palette of FontJson to draw it.
 * Nothing is kept between calls: the caller supplies the earlier copy.
 */
#include "http/screen_cells.h"

#include <cstdio>

#include "platform/picture/png_writer.h"

namespace trv {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Byte and colour are compared first, as the pixel loop costs far more. Rows and columns count
// from 1 but pixels from 0, so column 3 begins at x = 2 * kCellWidth.
bool SameCell(const Screen& a, const Screen& b, int row, int column) {
  if (a.CharAt(row, column) != b.CharAt(row, column) || a.ColourAt(row, column) != b.ColourAt(row, column))
    return false;
  const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
  for (int y = y0; y < y0 + kCellHeight; ++y)
    for (int x = x0; x < x0 + kCellWidth; ++x)
      if (a.PixelAt(x, y) != b.PixelAt(x, y)) return false;
  return true;
}

void AppendCell(std::string& out, const Screen& s, int row, int column) {
  out += '[' + std::to_string(row) + ',' + std::to_string(column) + ',' +
         std::to_string(static_cast<uint8_t>(s.CharAt(row, column))) + ',' + std::to_string(s.ColourAt(row, column)) +
         ",\"";
  const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
  // The mask keeps the index within the 16 digits of kHex.
  const int first = s.PixelAt(x0, y0) & 15;
  bool uniform = true;
  for (int y = y0; y < y0 + kCellHeight && uniform; ++y)
    for (int x = x0; x < x0 + kCellWidth; ++x)
      if ((s.PixelAt(x, y) & 15) != first) {
        uniform = false;
        break;
      }
  if (uniform) {
    out += kHex[first];
  } else {
    for (int y = y0; y < y0 + kCellHeight; ++y)
      for (int x = x0; x < x0 + kCellWidth; ++x) out += kHex[s.PixelAt(x, y) & 15];
  }
  out += "\"]";
}

}  // namespace

// Set copiesOfOneScreen only for copies of the same screen: generations of two different screens
// could agree by chance, and a changed row would be skipped.
std::string ChangedCellsJson(const Screen& now, const Screen* before, bool copiesOfOneScreen) {
  std::string out = "[";
  for (int row = 1; row <= kTextRows; ++row) {
    // Most updates change a few rows: the others are passed over whole,
    // and between copies of one screen without reading them (a copy's
    // 300 KB come from another thread's cache).
    if (before != nullptr && copiesOfOneScreen && now.RowGeneration(row) == before->RowGeneration(row)) continue;
    if (before != nullptr && now.SameRowAs(*before, row)) continue;
    for (int column = 1; column <= kTextColumns; ++column) {
      if (before != nullptr && SameCell(now, *before, row, column)) continue;
      // out holds just the opening bracket until the first cell is written, so a longer text means
      // that a comma is due.
      if (out.size() > 1) out += ',';
      AppendCell(out, now, row, column);
    }
  }
  out += ']';
  return out;
}

std::string FontJson(const PsfFont* font) {
  std::string out = "{\"palette\":[";
  for (int i = 0; i < 16; ++i) {
    const PaletteColour c = PcPaletteColour(i);
    char text[16];
    std::snprintf(text, sizeof(text), "%s\"#%02x%02x%02x\"", i ? "," : "", c.r, c.g, c.b);
    out += text;
  }
  out += "],\"glyphs\":[";
  for (int b = 0; b < 256; ++b) {
    if (b) out += ',';
    out += '"';
    // A byte without a glyph leaves an empty text, which the page's script takes as nothing to
    // draw.
    if (const uint8_t* rows = CellGlyph(font, static_cast<uint8_t>(b)))
      for (int y = 0; y < kCellHeight; ++y) {
        // The high half goes first, so the digits read from left to right: a row of 0x3C becomes
        // 3c.
        out += kHex[rows[y] >> 4];
        out += kHex[rows[y] & 15];
      }
    out += '"';
  }
  out += "]}";
  return out;
}

}  // namespace trv

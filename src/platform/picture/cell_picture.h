// What the pixels of one 8 x 16 text cell look like on a character terminal:
// a line-drawing character for the box lines that cross it, an underline for
// a short mark on its lowest pixel rows, or a background colour for a filled
// area.
#pragma once

#include <cstdint>

namespace trv {

class Screen;

// Line-drawing shapes, named by the cell edges the lines leave through.
enum class CellLine : uint8_t {
  None,
  Horizontal,   // left and right
  Vertical,     // up and down
  DownRight,    // top-left corner
  DownLeft,     // top-right corner
  UpRight,      // bottom-left corner
  UpLeft,       // bottom-right corner
  TeeDown,      // left, right and down
  TeeUp,        // left, right and up
  TeeRight,     // up, down and right
  TeeLeft,      // up, down and left
  Cross,        // all four
  Dot,          // pixels that reach no edge
};

struct CellEdges {
  bool left = false, right = false, up = false, down = false;
};

// The shape for lines leaving through these edges (a line through one edge
// only is drawn straight on, towards that edge).
CellLine LineForEdges(CellEdges edges);

// The Unicode line-drawing character of a shape (a blank for None).
char32_t LineGlyph(CellLine line);

// Quarters of a cell, for areas that cover part of it.
constexpr uint8_t kQuarterTopLeft = 1, kQuarterTopRight = 2, kQuarterBottomLeft = 4,
                  kQuarterBottomRight = 8;

// The block character covering these quarters (a blank for none).
char32_t QuarterBlockGlyph(uint8_t quarters);

struct CellPicture {
  CellLine line = CellLine::None;
  int lineColour = 0;
  uint8_t quarters = 0;    // quarters covered by an area that fills part of the cell
  int quartersColour = 0;
  bool underline = false;  // a short mark on the cell's lowest pixel rows
  int underlineColour = 0;
  int fillColour = 0;      // background: the colour covering nearly all of the cell
};

// Reads the pixels of the cell at screen row and column (1-based).
CellPicture PictureOfCell(const Screen& screen, int row, int column);

}  // namespace trv

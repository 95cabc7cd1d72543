#include "platform/cell_picture.h"

#include <array>

#include "platform/screen.h"

namespace trv {

namespace {

// Cell pixel rows counted as "lowest" for underline marks.
constexpr int kMarkFirstRow = 12;
// A mark must be at least this many pixels long.
constexpr int kMarkMinLength = 3;

}  // namespace

CellLine LineForEdges(CellEdges e) {
  const bool horizontal = e.left || e.right;
  const bool vertical = e.up || e.down;
  if (!horizontal && !vertical) return CellLine::None;
  if (!vertical) return CellLine::Horizontal;
  if (!horizontal) return CellLine::Vertical;
  const bool both_h = e.left && e.right, both_v = e.up && e.down;
  if (both_h && both_v) return CellLine::Cross;
  if (both_h) return e.down ? CellLine::TeeDown : CellLine::TeeUp;
  if (both_v) return e.right ? CellLine::TeeRight : CellLine::TeeLeft;
  if (e.down) return e.right ? CellLine::DownRight : CellLine::DownLeft;
  return e.right ? CellLine::UpRight : CellLine::UpLeft;
}

char32_t LineGlyph(CellLine line) {
  switch (line) {
    case CellLine::None: return U' ';
    case CellLine::Horizontal: return U'\u2500';
    case CellLine::Vertical: return U'\u2502';
    case CellLine::DownRight: return U'\u250C';
    case CellLine::DownLeft: return U'\u2510';
    case CellLine::UpRight: return U'\u2514';
    case CellLine::UpLeft: return U'\u2518';
    case CellLine::TeeDown: return U'\u252C';
    case CellLine::TeeUp: return U'\u2534';
    case CellLine::TeeRight: return U'\u251C';
    case CellLine::TeeLeft: return U'\u2524';
    case CellLine::Cross: return U'\u253C';
    case CellLine::Dot: return U'\u00B7';
  }
  return U' ';
}

CellPicture PictureOfCell(const Screen& screen, int row, int column) {
  CellPicture picture;
  const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return picture;

  std::array<int, 16> counts{};
  for (int y = y0; y < y0 + kCellHeight; ++y)
    for (int x = x0; x < x0 + kCellWidth; ++x) ++counts[screen.PixelAt(x, y) & 15];
  int dominant = 0;
  for (int c = 1; c < 16; ++c)
    if (counts[c] > counts[dominant]) dominant = c;
  if (dominant != 0 && counts[dominant] * 2 >= kCellWidth * kCellHeight) picture.fillColour = dominant;

  const int background = picture.fillColour;
  // Off-screen pixels read as -1, never lit.
  auto lit = [&](int x, int y) {
    const int p = screen.PixelAt(x, y);
    return p >= 0 && p != background;
  };
  // A line crosses an edge when a lit pixel on the edge has a lit neighbour
  // (straight or diagonal) just outside the cell.
  CellEdges edges;
  for (int y = y0; y < y0 + kCellHeight; ++y) {
    for (int d = -1; d <= 1; ++d) {
      edges.left |= lit(x0, y) && lit(x0 - 1, y + d);
      edges.right |= lit(x0 + kCellWidth - 1, y) && lit(x0 + kCellWidth, y + d);
    }
  }
  for (int x = x0; x < x0 + kCellWidth; ++x) {
    for (int d = -1; d <= 1; ++d) {
      edges.up |= lit(x, y0) && lit(x + d, y0 - 1);
      edges.down |= lit(x, y0 + kCellHeight - 1) && lit(x + d, y0 + kCellHeight);
    }
  }

  std::array<int, 16> lineCounts{};
  int litCount = 0;
  for (int y = y0; y < y0 + kCellHeight; ++y)
    for (int x = x0; x < x0 + kCellWidth; ++x)
      if (lit(x, y)) {
        ++lineCounts[screen.PixelAt(x, y)];
        ++litCount;
      }
  int lineColour = 0;
  for (int c = 0; c < 16; ++c)
    if (lineCounts[c] > lineCounts[lineColour]) lineColour = c;

  // A run of lit pixels along one of the lowest rows that stays inside the
  // cell is a mark under the cell's character.
  for (int y = y0 + kMarkFirstRow; y < y0 + kCellHeight && !picture.underline; ++y) {
    int run = 0;
    for (int x = x0; x < x0 + kCellWidth; ++x) {
      run = lit(x, y) ? run + 1 : 0;
      if (run >= kMarkMinLength) {
        picture.underline = true;
        picture.underlineColour = screen.PixelAt(x, y);
        break;
      }
    }
  }
  if (picture.underline && (edges.left || edges.right)) {
    // A long line along the bottom of the cell, not a mark.
    picture.underline = false;
  }

  picture.line = LineForEdges(edges);
  if (picture.line == CellLine::None && litCount > 0 && !picture.underline) picture.line = CellLine::Dot;
  if (picture.line != CellLine::None) picture.lineColour = lineColour;
  return picture;
}

}  // namespace trv

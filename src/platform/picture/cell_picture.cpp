#include "platform/picture/cell_picture.h"

#include <algorithm>
#include <array>

#include "platform/screen/screen.h"

namespace trv {

namespace {

// Cell pixel rows counted as "lowest" for underline marks.
constexpr int kMarkFirstRow = 12;
// A mark must be at least this many pixels long.
constexpr int kMarkMinLength = 3;

}  // namespace

char32_t QuarterBlockGlyph(uint8_t quarters) {
  static constexpr char32_t kGlyphs[16] = {
      U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
      U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
  };
  return kGlyphs[quarters & 15];
}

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

  constexpr int kCellPixels = kCellWidth * kCellHeight;
  std::array<int, 16> counts{};
  for (int y = y0; y < y0 + kCellHeight; ++y)
    for (int x = x0; x < x0 + kCellWidth; ++x) ++counts[screen.PixelAt(x, y) & 15];
  int dominant = 0;
  for (int c = 1; c < 16; ++c)
    if (counts[c] > counts[dominant]) dominant = c;
  int dominantLit = 1;  // the most frequent colour other than black
  for (int c = 2; c < 16; ++c)
    if (counts[c] > counts[dominantLit]) dominantLit = c;
  if (dominant != 0 && counts[dominant] * 4 >= kCellPixels * 3) picture.fillColour = dominant;

  // An area covering part of the cell is drawn by the quarters it covers.
  if (picture.fillColour == 0 && (kCellPixels - counts[0]) * 4 >= kCellPixels) {
    constexpr int kHalfW = kCellWidth / 2, kHalfH = kCellHeight / 2;
    for (int q = 0; q < 4; ++q) {
      const int qx = x0 + (q & 1) * kHalfW, qy = y0 + (q >> 1) * kHalfH;
      int covered = 0;
      for (int y = qy; y < qy + kHalfH; ++y)
        for (int x = qx; x < qx + kHalfW; ++x) covered += screen.PixelAt(x, y) != 0;
      if (covered * 2 >= kHalfW * kHalfH) picture.quarters |= static_cast<uint8_t>(1 << q);
    }
    if (picture.quarters != 0) {
      picture.quartersColour = dominantLit;
      return picture;
    }
  }

  const int background = picture.fillColour;
  // Off-screen pixels read as -1, never lit; on a filled cell, black is not
  // a line either.
  auto lit = [&](int x, int y) {
    const int p = screen.PixelAt(x, y);
    return p > 0 && p != background;
  };
  // A line crosses an edge when a lit pixel on the edge has a lit neighbour
  // just outside the cell: straight across (in a run of at least three
  // pixels, so that the two-pixel steps of a shallow curve do not count), or
  // diagonally. A diagonal step counts across the top or bottom edge only
  // when the cell's pixels rise over more than a few rows, and across a side
  // only when they spread over more than a couple of columns.
  CellEdges straight, diagonal;
  int minX = kCellWidth, maxX = -1, minY = kCellHeight, maxY = -1;
  for (int y = y0; y < y0 + kCellHeight; ++y)
    for (int x = x0; x < x0 + kCellWidth; ++x)
      if (lit(x, y)) {
        minX = std::min(minX, x - x0);
        maxX = std::max(maxX, x - x0);
        minY = std::min(minY, y - y0);
        maxY = std::max(maxY, y - y0);
      }
  const int xL = x0, xR = x0 + kCellWidth - 1, yT = y0, yB = y0 + kCellHeight - 1;
  for (int y = y0; y < y0 + kCellHeight; ++y) {
    straight.left |= lit(xL, y) && lit(xL - 1, y) && (lit(xL + 1, y) || lit(xL - 2, y));
    straight.right |= lit(xR, y) && lit(xR + 1, y) && (lit(xR - 1, y) || lit(xR + 2, y));
    diagonal.left |= lit(xL, y) && (lit(xL - 1, y - 1) || lit(xL - 1, y + 1));
    diagonal.right |= lit(xR, y) && (lit(xR + 1, y - 1) || lit(xR + 1, y + 1));
  }
  for (int x = x0; x < x0 + kCellWidth; ++x) {
    straight.up |= lit(x, yT) && lit(x, yT - 1) && (lit(x, yT + 1) || lit(x, yT - 2));
    straight.down |= lit(x, yB) && lit(x, yB + 1) && (lit(x, yB - 1) || lit(x, yB + 2));
    diagonal.up |= lit(x, yT) && (lit(x - 1, yT - 1) || lit(x + 1, yT - 1));
    diagonal.down |= lit(x, yB) && (lit(x - 1, yB + 1) || lit(x + 1, yB + 1));
  }
  const bool tall = maxY - minY + 1 > 3, wide = maxX - minX + 1 > 2;
  CellEdges edges;
  edges.left = straight.left || (diagonal.left && wide);
  edges.right = straight.right || (diagonal.right && wide);
  edges.up = straight.up || (diagonal.up && tall);
  edges.down = straight.down || (diagonal.down && tall);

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

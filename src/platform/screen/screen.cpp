// The screen model: text cells and pixels of the 640 x 480 PC screen.
#include "platform/screen/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace trv {

namespace {

// Keeps a PC screen in memory as grids of characters, colour bytes and pixels, and hands it to a
// display when Present() is called. Text goes through a window with its own position, shapes
// through a clip region. Changes first set bits in the dirty-row masks; Touch() then turns those
// bits into generation numbers, so marking has to come first. The display compares these numbers
// with the ones it last drew to find the rows to look at again. Standing text lies over the cells
// and is lifted before a scroll and laid down again after it.
constexpr char kBlank = ' ';
// The colour byte of a cell holds the text colour in its low four bits and
// the emphasis above them.
constexpr uint8_t kColourBits = 15;
// Sits just above the colour bits: colour 7 with emphasis is stored as 23, and 23 & 15 gives 7
// back.
constexpr uint8_t kEmphasisBit = 16;
// A cell's picture reads this many pixels across its edges.
constexpr int kPictureReach = 2;

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

Screen::Screen(Display* display) : display_(display) {
  for (auto& row : chars_) row.fill(kBlank);
}

// Returns false without changing any state for an unknown mode or an unusable display. Without a
// display the model still takes the mode. The stored text and pixels are left as they are.
bool Screen::SetVideoMode(int mode) {
  if (mode == -1) {
    if (mode_ != -1 && display_ != nullptr) display_->Leave();
    mode_ = -1;
    wrapPending_ = false;
    Touch();
    return true;
  }
  if (mode != 18 && mode != 6) return false;
  if (display_ != nullptr) {
    if (!display_->Usable()) return false;
    // Going from 18 to 6 or back finds the display already entered, so it is entered only when
    // coming from -1.
    if (mode_ == -1) display_->Enter();
  }
  mode_ = mode;
  Touch();
  return true;
}

VideoConfig Screen::GetVideoConfig() const {
  VideoConfig config;
  switch (mode_) {
    case 18:
      config.width = kScreenPixelWidth;
      config.height = kScreenPixelHeight;
      config.mode = 18;
      break;
    case 6:
      config.width = kScreenPixelWidth;
      // Only the reported height shrinks; the pixel grid and the clip limits still span the full
      // screen height.
      config.height = 200;
      config.mode = 6;
      break;
    default:
      // The text mode a PC starts in; no pixels.
      config.mode = 3;
      break;
  }
  return config;
}

// Both corners are inclusive and may come in either order. Clamping keeps the limits valid as
// indices into pixels_, which the drawing methods rely on. A region wholly off the screen shrinks
// to the nearest edge: x from 700 to 800 becomes 639 to 639.
void Screen::SetClipRegion(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  clipX1_ = Clamp(x1, 0, kScreenPixelWidth - 1);
  clipX2_ = Clamp(x2, 0, kScreenPixelWidth - 1);
  clipY1_ = Clamp(y1, 0, kScreenPixelHeight - 1);
  clipY2_ = Clamp(y2, 0, kScreenPixelHeight - 1);
}

// Wipes the whole grid whatever the text window and clip region are. Standing text survives
// because Restand() writes it back over the blank cells.
void Screen::ClearScreen() {
  for (auto& row : chars_) row.fill(kBlank);
  for (auto& row : colours_) row.fill(0);
  for (auto& row : pixels_) row.fill(0);
  pos_ = {};
  wrapPending_ = false;
  MarkTextRows(0, kTextRows - 1);
  MarkPixelRows(0, kScreenPixelHeight - 1);
  Restand();
  TouchPixels();
}

// Changes no cells, only where later text goes. Clamping comes before swapping, so the edges end
// up both ordered and on the screen, and the window has at least one cell.
void Screen::SetTextWindow(int top, int left, int bottom, int right) {
  top = Clamp(top, 1, kTextRows);
  bottom = Clamp(bottom, 1, kTextRows);
  left = Clamp(left, 1, kTextColumns);
  right = Clamp(right, 1, kTextColumns);
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  window_ = {top, left, bottom, right};
  pos_ = {};
  wrapPending_ = false;
  Touch();
}

// Positive lines move the contents up, negative ones down; pixels under the window move with the
// text. With a height of 5 and lines = 2, the top three rows take rows 3 to 5 and the last two are
// cleared. A count beyond the height clears the whole window. The text position is not changed
// here.
void Screen::ScrollTextWindow(int lines) {
  const int height = window_.bottom - window_.top + 1;
  if (lines == 0) return;
  const int shift = std::min(std::abs(lines), height);
  const bool up = lines > 0;
  const int c0 = window_.left - 1, c1 = window_.right;  // cell columns [c0, c1)
  const int r0 = window_.top - 1, r1 = window_.bottom;  // cell rows [r0, r1)

  auto moveCellRow = [&](int to, int from) {
    std::copy(chars_[from].begin() + c0, chars_[from].begin() + c1, chars_[to].begin() + c0);
    std::copy(colours_[from].begin() + c0, colours_[from].begin() + c1, colours_[to].begin() + c0);
    for (int py = 0; py < kCellHeight; ++py) {
      auto& src = pixels_[from * kCellHeight + py];
      auto& dst = pixels_[to * kCellHeight + py];
      std::copy(src.begin() + c0 * kCellWidth, src.begin() + c1 * kCellWidth,
                dst.begin() + c0 * kCellWidth);
    }
  };
  auto clearCellRow = [&](int r) {
    std::fill(chars_[r].begin() + c0, chars_[r].begin() + c1, kBlank);
    std::fill(colours_[r].begin() + c0, colours_[r].begin() + c1, 0);
    for (int py = 0; py < kCellHeight; ++py) {
      auto& px = pixels_[r * kCellHeight + py];
      std::fill(px.begin() + c0 * kCellWidth, px.begin() + c1 * kCellWidth, 0);
    }
  };

  // What stands is not moved with the text: nothing is under it.
  Unstand();
  // Every row of the window is marked, since each is either overwritten or cleared.
  MarkTextRows(r0, r1 - 1);
  MarkPixelRows(r0 * kCellHeight, r1 * kCellHeight - 1);
  if (up) {
    // The copy runs in the direction of the scroll's source, so a row is read before it is
    // overwritten; the downward case therefore starts at the bottom.
    for (int r = r0; r + shift < r1; ++r) moveCellRow(r, r + shift);
    for (int r = r1 - shift; r < r1; ++r) clearCellRow(r);
  } else {
    for (int r = r1 - 1; r - shift >= r0; --r) moveCellRow(r, r - shift);
    for (int r = r0; r < r0 + shift; ++r) clearCellRow(r);
  }
  Restand();
  TouchPixels();
}

// Row and column count from 1 within the window, not the screen: in a window whose top is 5, row 3
// is screen row 7. A pending wrap is dropped, so the next character lands exactly here.
void Screen::SetTextPosition(int row, int column) {
  const int height = window_.bottom - window_.top + 1;
  const int width = window_.right - window_.left + 1;
  pos_.row = Clamp(row, 1, height);
  pos_.column = Clamp(column, 1, width);
  wrapPending_ = false;
  Touch();
}

void Screen::SetTextColour(int colour) { textColour_ = colour & 15; }

// Characters are stored as they come; a newline gets a cell like any other. In a window 5 wide and
// 1 high, "abcdef" fills the row with "abcde", then 'f' scrolls that away and lands in column 1.
void Screen::OutText(std::string_view text) {
  const int height = window_.bottom - window_.top + 1;
  const int width = window_.right - window_.left + 1;
  for (char ch : text) {
    // The move to the next line waits for the next character, so that
    // filling a window's last cell does not scroll it.
    if (wrapPending_) {
      wrapPending_ = false;
      pos_.column = 1;
      if (pos_.row >= height) {
        ScrollTextWindow(1);
        pos_.row = height;
      } else {
        ++pos_.row;
      }
    }
    PutCell(window_.top + pos_.row - 1, window_.left + pos_.column - 1, ch);
    if (pos_.column >= width) {
      wrapPending_ = true;
    } else {
      ++pos_.column;
    }
  }
  Touch();
}

void Screen::SetColour(int colour) { drawColour_ = colour & 15; }

void Screen::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

// Steps along the line with whole-number error tracking (Bresenham) and plots both ends. From
// (0,0) to (4,2) it plots (0,0), (1,1), (2,1), (3,2), (4,2). Clipping happens per pixel in Plot(),
// so the pen may lie off the screen.
void Screen::LineTo(int x, int y) {
  int x0 = penX_, y0 = penY_;
  const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
  const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
  int err = dx + dy;
  while (true) {
    Plot(x0, y0);
    if (x0 == x && y0 == y) break;
    // Taken once, before either step, so that both tests see the same error and a diagonal step
    // can move x and y together.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  penX_ = x;
  penY_ = y;
  TouchPixels();
}

void Screen::Rectangle(bool filled, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (filled) {
    // The fill writes pixels_ directly for speed of access by row, so it must mark its rows
    // itself; the outline leaves that to Plot().
    MarkPixelRows(std::max(y1, clipY1_), std::min(y2, clipY2_));
    for (int y = std::max(y1, clipY1_); y <= std::min(y2, clipY2_); ++y)
      for (int x = std::max(x1, clipX1_); x <= std::min(x2, clipX2_); ++x) pixels_[y][x] = static_cast<uint8_t>(drawColour_);
  } else {
    for (int x = x1; x <= x2; ++x) {
      Plot(x, y1);
      Plot(x, y2);
    }
    for (int y = y1; y <= y2; ++y) {
      Plot(x1, y);
      Plot(x2, y);
    }
  }
  TouchPixels();
}

// Draws counter-clockwise from the first ray to the second along the ellipse inside the box. From
// the top to the right-hand side, start is a quarter turn and end is 0, which becomes a full turn,
// so three quarters are drawn.
void Screen::Arc(int x1, int y1, int x2, int y2, int xs, int ys, int xe, int ye) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  const double a = (x2 - x1) / 2.0, b = (y2 - y1) / 2.0;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  // Parameter of the ellipse point on the ray from the centre towards (px, py);
  // y grows downwards on the screen, counter-clockwise is as seen.
  auto paramOf = [&](int px, int py) {
    const double dx = px - cx, dy = cy - py;
    if (dx == 0 && dy == 0) return 0.0;
    // Scaling by the half-axes turns the ray's angle into the ellipse's parameter. With a = 20 and
    // b = 10, a 45 degree ray gives about 63 degrees, whose point (8.9, 8.9) does lie on that ray.
    double t = std::atan2(dy * a, dx * b);
    if (t < 0) t += kTwoPi;
    return t;
  };
  const double start = paramOf(xs, ys);
  double end = paramOf(xe, ye);
  if (end <= start) end += kTwoPi;  // equal rays: the whole ellipse
  // Steps small enough that consecutive points touch.
  const int steps = std::max(16, static_cast<int>(std::ceil((end - start) * (std::max(a, b) + 1) * 2)));
  for (int i = 0; i <= steps; ++i) {
    const double t = start + (end - start) * i / steps;
    Plot(static_cast<int>(std::lround(cx + a * std::cos(t))), static_cast<int>(std::lround(cy - b * std::sin(t))));
  }
  TouchPixels();
}

// Fills over any colour except the boundary's, within the clip region. Starting outside the region
// or on a boundary pixel does nothing.
void Screen::FloodFill(int x, int y, int boundary) {
  boundary &= 15;
  auto inside = [&](int px, int py) {
    return px >= clipX1_ && px <= clipX2_ && py >= clipY1_ && py <= clipY2_;
  };
  if (!inside(x, y) || pixels_[y][x] == boundary) return;
  // Scan-line fill with an explicit stack; every pixel is visited once, so
  // the work and the stack are bounded by the clip region's size.
  std::vector<uint8_t> seen(static_cast<size_t>(kScreenPixelWidth) * kScreenPixelHeight, 0);
  auto open = [&](int px, int py) {
    // The range test must come first, as it guards both lookups. The seen test is needed because a
    // filled pixel usually differs from the boundary and would otherwise count as open again.
    return inside(px, py) && !seen[static_cast<size_t>(py) * kScreenPixelWidth + px] &&
           pixels_[py][px] != boundary;
  };
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(x, y);
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    // An earlier span may have filled this seed since it was pushed.
    if (!open(sx, sy)) continue;
    int left = sx, right = sx;
    while (open(left - 1, sy)) --left;
    while (open(right + 1, sy)) ++right;
    MarkPixelRows(sy, sy);
    for (int px = left; px <= right; ++px) {
      seen[static_cast<size_t>(sy) * kScreenPixelWidth + px] = 1;
      pixels_[sy][px] = static_cast<uint8_t>(drawColour_);
    }
    for (int ny : {sy - 1, sy + 1}) {
      bool inRun = false;
      for (int px = left; px <= right; ++px) {
        const bool o = open(px, ny);
        // One seed per open run is enough, since the run is widened when popped. Only pixels
        // straight above and below are tried, so the fill does not leak through diagonal gaps.
        if (o && !inRun) stack.emplace_back(px, ny);
        inRun = o;
      }
    }
  }
  TouchPixels();
}

void Screen::SetPixel(int x, int y, int colour) {
  if (x < clipX1_ || x > clipX2_ || y < clipY1_ || y > clipY2_) return;
  pixels_[y][x] = static_cast<uint8_t>(colour & 15);
  MarkPixelRows(y, y);
  TouchPixels();
}

void Screen::DisplayCursor(bool on) {
  cursorOn_ = on;
  cursorWanted_ = on;
  Touch();
}

// A blink alone does not call Touch(), so the generation stays put. The first call also marks the
// cursor as wanted, even when shown is false.
void Screen::BlinkCursor(bool shown) {
  cursorOn_ = shown;
  if (!cursorWanted_) {
    cursorWanted_ = true;
    Touch();
  }
}

void Screen::Present() {
  if (display_ != nullptr && mode_ != -1) display_->Present(*this);
}

char Screen::CharAt(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return kBlank;
  return chars_[row - 1][column - 1];
}

int Screen::ColourAt(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return 0;
  return colours_[row - 1][column - 1] & kColourBits;
}

bool Screen::EmphasisAt(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return false;
  return (colours_[row - 1][column - 1] & kEmphasisBit) != 0;
}

uint64_t Screen::RowGeneration(int row) const {
  if (row < 1 || row > kTextRows) return 0;
  return rowGeneration_[row - 1];
}

uint64_t Screen::PixelRowGeneration(int row) const {
  if (row < 1 || row > kTextRows) return 0;
  return pixelRowGeneration_[row - 1];
}

// Columns off the screen are skipped, not padded: column -1 with length 4 yields just columns 1
// and 2.
std::string Screen::TextAt(int row, int column, int length) const {
  std::string text;
  if (row < 1 || row > kTextRows || length <= 0) return text;
  for (int c = std::max(column, 1); c < column + length && c <= kTextColumns; ++c)
    text.push_back(chars_[row - 1][c - 1]);
  return text;
}

std::string Screen::RowText(int row) const { return TextAt(row, 1, kTextColumns); }

// Compares contents, not generations, and includes standing text. A row off the screen counts as
// the same.
bool Screen::SameRowAs(const Screen& other, int row) const {
  if (row < 1 || row > kTextRows) return true;
  const auto r = static_cast<std::size_t>(row - 1);
  if (chars_[r] != other.chars_[r] || colours_[r] != other.colours_[r]) return false;
  for (std::size_t y = r * kCellHeight; y < (r + 1) * kCellHeight; ++y)
    if (pixels_[y] != other.pixels_[y]) return false;
  return true;
}

int Screen::PixelAt(int x, int y) const {
  if (x < 0 || x >= kScreenPixelWidth || y < 0 || y >= kScreenPixelHeight) return -1;
  return pixels_[y][x];
}

void Screen::SetStandingText(int row, int column, std::string_view text, int colour) {
  Unstand();  // the old text's cells are blank once it is gone
  const bool inside = row >= 1 && row <= kTextRows && column >= 1 && column <= kTextColumns;
  // Cut at the right edge so that Unstand() and Restand() can index without checks: "HELLO" at
  // column 78 keeps "HEL". A start off the screen stores nothing, which simply removes the old
  // text.
  standingText_ = inside ? std::string(text.substr(0, static_cast<std::size_t>(kTextColumns - column + 1))) : "";
  standingRow_ = row;
  standingColumn_ = column;
  standingColour_ = static_cast<uint8_t>(colour & kColourBits);
  Restand();
  Touch();
}

bool Screen::Standing(int row, int column) const {
  return !standingText_.empty() && row == standingRow_ && column >= standingColumn_ &&
         column < standingColumn_ + static_cast<int>(standingText_.size());
}

void Screen::Unstand() {
  for (std::size_t i = 0; i < standingText_.size(); ++i) {
    chars_[standingRow_ - 1][standingColumn_ - 1 + i] = kBlank;
    colours_[standingRow_ - 1][standingColumn_ - 1 + i] = 0;
  }
  if (!standingText_.empty()) MarkTextRows(standingRow_ - 1, standingRow_ - 1);
}

void Screen::Restand() {
  if (standingText_.empty()) return;
  for (std::size_t i = 0; i < standingText_.size(); ++i) {
    chars_[standingRow_ - 1][standingColumn_ - 1 + i] = standingText_[i];
    colours_[standingRow_ - 1][standingColumn_ - 1 + i] = standingColour_;
  }
  MarkTextRows(standingRow_ - 1, standingRow_ - 1);
}

// Takes screen coordinates. It only marks the row; OutText() calls Touch() once after the whole
// string.
void Screen::PutCell(int row, int column, char ch) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return;
  if (Standing(row, column)) return;  // the standing text stays
  chars_[row - 1][column - 1] = ch;
  colours_[row - 1][column - 1] = static_cast<uint8_t>(textColour_ | (emphasis_ ? kEmphasisBit : 0));
  dirtyTextRows_ |= 1u << (row - 1);
}

void Screen::Plot(int x, int y) {
  if (x < clipX1_ || x > clipX2_ || y < clipY1_ || y > clipY2_) return;
  pixels_[y][x] = static_cast<uint8_t>(drawColour_);
  MarkPixelRows(y, y);
}

// Rows count from 0 here, one bit each, so kTextRows must not exceed the 32 bits of the mask.
void Screen::MarkTextRows(int first, int last) {
  for (int r = std::max(first, 0); r <= std::min(last, kTextRows - 1); ++r) dirtyTextRows_ |= 1u << r;
}

void Screen::MarkPixelRows(int yFirst, int yLast) {
  // Widened because a cell's picture also reads pixels of its neighbours. With cells 16 pixels
  // high, a change at y = 15 marks text rows 0 and 1, while y = 13 marks only row 0.
  const int first = std::max(yFirst - kPictureReach, 0) / kCellHeight;
  const int last = std::min(yLast + kPictureReach, kScreenPixelHeight - 1) / kCellHeight;
  for (int r = first; r <= last; ++r) dirtyPixelRows_ |= 1u << r;
}

// The general generation moves on each call, the cell generations only when rows are marked, so a
// mere cursor move makes no row look changed.
void Screen::Touch() {
  ++generation_;
  if ((dirtyTextRows_ | dirtyPixelRows_) == 0) return;
  ++cellGeneration_;
  if (dirtyPixelRows_ != 0) ++pixelGeneration_;
  for (int r = 0; r < kTextRows; ++r) {
    const uint32_t bit = 1u << r;
    // Pixel changes raise this number too, so a display can skip a row on this one comparison and
    // use the pixel number only to decide whether to read pictures again.
    if ((dirtyTextRows_ | dirtyPixelRows_) & bit) rowGeneration_[r] = cellGeneration_;
    if (dirtyPixelRows_ & bit) pixelRowGeneration_[r] = cellGeneration_;
  }
  dirtyTextRows_ = dirtyPixelRows_ = 0;
}

}  // namespace trv

// The PC's graphics and text screen, as a model.
//
// The console draws on a 640 x 480 canvas of 16 colour indices with an
// 80-column grid of 8 x 16 text cells (30 rows). Text output goes through a
// text window with a text position and a text colour; lines, rectangles,
// arcs and flood fills go to the pixels in the drawing colour. The model is
// what tests read; a Display (ncurses, or none) shows it to the operator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace trv {

constexpr int kScreenPixelWidth = 640;
constexpr int kScreenPixelHeight = 480;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kTextColumns = 80;
constexpr int kTextRows = 30;

struct VideoConfig {
  int width = 0;   // pixels
  int height = 0;  // pixels
  int mode = 3;    // video mode number
  int adapter = 0;
  int monitor = 0;
};

struct TextPosition {
  int row = 1;     // within the text window, 1-based
  int column = 1;  // within the text window, 1-based
};

struct TextWindow {
  int top = 1, left = 1, bottom = kTextRows, right = kTextColumns;  // screen cells, 1-based
};

// Receives the model's changes; the ncurses display and tests implement it.
class Display {
 public:
  virtual ~Display() = default;
  // Can this display show the 640 x 480 mode (a terminal of at least 80 x 30)?
  virtual bool Usable() = 0;
  // Describes why not, for the message at start ("needs 80 x 30 ...").
  virtual std::string WhyUnusable() { return {}; }
  virtual void Enter() {}
  virtual void Leave() {}
  // Show the model; only changed cells need to go out.
  virtual void Present(const class Screen& screen) = 0;
  // The operator's terminal asked the program to end (hang-up, Ctrl+C,
  // a termination request): the program leaves as after F7.
  virtual bool QuitRequested() const { return false; }
};

class Screen {
 public:
  explicit Screen(Display* display = nullptr);

  // Video modes: 18 = 640 x 480 x 16, 6 = 640 x 200 x 2, -1 = the mode
  // found at start. Returns false when the display cannot show the mode.
  bool SetVideoMode(int mode);
  VideoConfig GetVideoConfig() const;

  void SetClipRegion(int x1, int y1, int x2, int y2);
  void ClearScreen();  // whole screen, text and pixels, to colour 0

  // Text window in screen cells (1-based rows/columns); the text position
  // goes to the window's top left.
  void SetTextWindow(int top, int left, int bottom, int right);
  TextWindow GetTextWindow() const { return window_; }
  // Scrolls the window's rectangle (text and pixels) up by lines (down if
  // negative); the opened lines are cleared.
  void ScrollTextWindow(int lines);
  void SetTextPosition(int row, int column);  // window-relative
  TextPosition GetTextPosition() const { return pos_; }
  void SetTextColour(int colour);
  int GetTextColour() const { return textColour_; }
  // Text written while emphasis is on stands out from the text around it
  // (the selected fault-log line, the characters of an open entry). The
  // colours already show it; a terminal without colours shows it with an
  // attribute of its own.
  void SetTextEmphasis(bool on) { emphasis_ = on; }
  bool GetTextEmphasis() const { return emphasis_; }
  // Writes text at the text position, advancing it; wraps at the window's
  // right edge and scrolls at its bottom. Bytes are stored as they are; the
  // display shows control and 8-bit bytes as visible glyphs.
  void OutText(std::string_view text);

  // A text the screen keeps standing at (row, column) over whatever is
  // drawn there: clearing, writing and scrolling leave it as it is, so that
  // a mark that holds for the whole run (a console that only watches) is on
  // every screen and survives every redraw. An empty text takes it away.
  void SetStandingText(int row, int column, std::string_view text, int colour);

  void SetColour(int colour);  // drawing colour
  int GetColour() const { return drawColour_; }
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(bool filled, int x1, int y1, int x2, int y2);
  // Elliptic arc in the bounding box, from the ray to (xs, ys) counter-clockwise
  // to the ray to (xe, ye), as the PC graphics library draws it.
  void Arc(int x1, int y1, int x2, int y2, int xs, int ys, int xe, int ye);
  // Fills from (x, y) out to pixels of the boundary colour.
  void FloodFill(int x, int y, int boundary);
  void SetPixel(int x, int y, int colour);
  // The screen has a text cursor where the operator types (on), or none.
  void DisplayCursor(bool on);
  // One step of the cursor's blink: the model shows it or not, as the PC
  // screen did. A terminal blinks its own cursor, so this changes nothing
  // that a display has to send.
  void BlinkCursor(bool shown);
  // The model's cursor at this moment (the blink phase included).
  bool CursorShown() const { return cursorOn_; }
  // The screen has a cursor (shown or in the dark half of its blink).
  bool CursorWanted() const { return cursorWanted_; }

  // Sends the model to the display (only changed cells go out).
  void Present();
  Display* GetDisplay() const { return display_; }

  // Reading the model (screen cells, 1-based).
  char CharAt(int row, int column) const;
  int ColourAt(int row, int column) const;  // text colour of the cell
  bool EmphasisAt(int row, int column) const;  // written with emphasis on
  // The text of a row from column for length cells.
  std::string TextAt(int row, int column, int length) const;
  std::string RowText(int row) const;  // all 80 cells
  int PixelAt(int x, int y) const;
  // Whether a cell row (1-based) holds the same texts, colours and pixels
  // in both models: a comparison of whole rows, for readers that diff two
  // copies and would otherwise look at every pixel.
  bool SameRowAs(const Screen& other, int row) const;
  // Cursor position in screen cells.
  int CursorScreenRow() const { return window_.top + pos_.row - 1; }
  int CursorScreenColumn() const { return window_.left + pos_.column - 1; }
  // Bumped on every change, the text position's and the cursor's included.
  uint64_t Generation() const { return generation_; }
  // Bumped only when a cell's text or pixels change, so that a display can
  // skip looking at the cells when only the cursor moved.
  uint64_t CellGeneration() const { return cellGeneration_; }
  // The CellGeneration at which a row's text or pixels (those its cells'
  // pictures are read from) last changed: a display walks only those rows.
  uint64_t RowGeneration(int row) const;
  // The same for the pixels alone: a row whose pixels did not change keeps
  // its cells' pictures.
  uint64_t PixelRowGeneration(int row) const;
  // Bumped only when pixels change.
  uint64_t PixelGeneration() const { return pixelGeneration_; }

 private:
  void PutCell(int row, int column, char ch);
  void Plot(int x, int y);
  bool Standing(int row, int column) const;  // 1-based: a cell of the standing text
  void Restand();                            // writes the standing text back
  void Unstand();                            // blanks its cells
  // Cell rows (0-based) whose text changed, or whose pixels did (with the
  // rows next to them, whose pictures look a few pixels across the edge).
  void MarkTextRows(int first, int last);
  void MarkPixelRows(int yFirst, int yLast);
  // Ends one drawing operation: stamps the rows it changed.
  void Touch();
  void TouchPixels() { Touch(); }

  Display* display_;
  int mode_ = -1;
  std::array<std::array<char, kTextColumns>, kTextRows> chars_{};
  std::array<std::array<uint8_t, kTextColumns>, kTextRows> colours_{};
  std::array<std::array<uint8_t, kScreenPixelWidth>, kScreenPixelHeight> pixels_{};
  TextWindow window_{};
  TextPosition pos_{};
  int textColour_ = 15;
  int drawColour_ = 15;
  int penX_ = 0, penY_ = 0;
  int clipX1_ = 0, clipY1_ = 0, clipX2_ = kScreenPixelWidth - 1, clipY2_ = kScreenPixelHeight - 1;
  bool cursorOn_ = true;
  bool cursorWanted_ = true;
  bool emphasis_ = false;
  // The last cell of the window was written; the next character goes to
  // the start of the next line (scrolling at the bottom).
  bool wrapPending_ = false;
  int standingRow_ = 0, standingColumn_ = 0;
  std::string standingText_;
  uint8_t standingColour_ = 0;
  uint64_t generation_ = 0;
  uint64_t cellGeneration_ = 0;
  uint64_t pixelGeneration_ = 0;
  uint32_t dirtyTextRows_ = 0;   // bit per cell row, since the last Touch
  uint32_t dirtyPixelRows_ = 0;
  std::array<uint64_t, kTextRows> rowGeneration_{};
  std::array<uint64_t, kTextRows> pixelRowGeneration_{};
};

}  // namespace trv

// The screen model shown on the terminal the program was started in.
//
// Text cells become terminal cells in the 16 PC colours; box lines become
// line-drawing characters; short marks on the lowest pixel rows underline
// their cell (or stand out otherwise, see terminal_look.h); filled areas
// colour the cell's background. Only rows the model changed are looked at,
// and only cells that look different from the last frame are sent; a blank
// shows nothing but its background, so its text colour is never a reason
// to send it or to switch colours. The terminal blinks its own cursor: the
// model's blink is not sent, only whether the screen has a cursor. The terminal is put back as it was
// on every way out: Leave(), the destructor, and the terminating, crash and
// stop signals (Ctrl+Z restores it; the program's return redraws it).
//
// Only one NcursesDisplay may be entered at a time: the signal handlers
// need to find the terminal to restore without any object to hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture/cell_picture.h"
#include "platform/screen/screen.h"
#include "platform/screen/terminal_look.h"
#include "platform/screen/terminal_output.h"

namespace trv {

class NcursesDisplay : public Display {
 public:
  // inFd/outFd: the terminal (the program's standard input and output).
  explicit NcursesDisplay(int inFd = 0, int outFd = 1);
  ~NcursesDisplay() override;
  NcursesDisplay(const NcursesDisplay&) = delete;
  NcursesDisplay& operator=(const NcursesDisplay&) = delete;

  bool Usable() override;
  std::string WhyUnusable() override;
  void Enter() override;
  void Leave() override;
  void Present(const Screen& screen) override;
  bool QuitRequested() const override;

  bool Entered() const { return entered_; }
  const TerminalLook& Look() const { return look_; }

 private:
  struct Cell {
    char32_t glyph = 0;
    uint8_t fg = 0, bg = 0;
    CellAttribute attribute = CellAttribute::None;
    // Only the background shows: the text colour is whatever suits.
    bool BackgroundOnly() const {
      return glyph == U' ' && (attribute == CellAttribute::None || attribute == CellAttribute::Bold);
    }
    bool LooksLike(const Cell& o) const {
      if (BackgroundOnly() && o.BackgroundOnly()) return bg == o.bg;
      return glyph == o.glyph && fg == o.fg && bg == o.bg && attribute == o.attribute;
    }
  };

  Cell CellOf(const Screen& screen, int row, int column) const;
  // Brings one row up to date (every cell if full, else those that look
  // different), reading its cells' pictures again if readPictures; true if
  // anything was drawn.
  bool PresentRow(const Screen& screen, int row, bool full, bool readPictures);
  // A cell as the terminal writer takes it: its bytes on this terminal
  // (from the line-drawing set where there is no UTF-8), attributes, colours.
  TerminalOutput::RowCell RowCellOf(const Cell& cell) const;
  // The terminal's colour number for a PC colour index (-1 without colours).
  int TerminalColourOf(int pc) const;
  void HandlePendingSignals();
  void ShowTooSmall();

  int inFd_, outFd_;
  void* term_ = nullptr;  // ncurses SCREEN
  bool entered_ = false;
  bool utf8_ = false;
  bool colours_ = false;
  bool sixteenColours_ = false;
  bool tooSmall_ = false;
  TerminalLook look_;
  TerminalOutput output_;
  int cursorState_ = -1;      // curs_set level sent last, -1 = unknown
  std::vector<Cell> shown_;   // last frame sent, one per cell; empty = unknown
  // Pixel pictures of the cells, read again only when pixels change.
  std::vector<CellPicture> pictures_;
  uint64_t shownCells_ = UINT64_MAX;  // the model's CellGeneration last shown
  std::vector<uint64_t> shownRows_;   // RowGeneration per row last shown
  std::vector<uint64_t> pictureRows_; // PixelRowGeneration per row read
};

}  // namespace trv

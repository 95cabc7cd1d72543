// The screen model shown on the terminal the program was started in.
//
// Text cells become terminal cells in the 16 PC colours; box lines become
// line-drawing characters; short marks on the lowest pixel rows underline
// their cell; filled areas colour the cell's background. Only cells that
// changed since the last frame are sent. The terminal is put back as it was
// on every way out: Leave(), the destructor, and the terminating, crash and
// stop signals (Ctrl+Z restores it; the program's return redraws it).
//
// Only one NcursesDisplay may be entered at a time: the signal handlers
// need to find the terminal to restore without any object to hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cell_picture.h"
#include "platform/screen.h"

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

 private:
  struct Cell {
    char32_t glyph = 0;
    uint8_t fg = 0, bg = 0;
    bool underline = false;
    bool operator==(const Cell&) const = default;
  };

  Cell CellOf(const Screen& screen, int row, int column) const;
  void DrawCell(int row, int column, const Cell& cell);
  int PairOf(int fg, int bg);
  void HandlePendingSignals();
  void ShowTooSmall();

  int inFd_, outFd_;
  void* term_ = nullptr;  // ncurses SCREEN
  bool entered_ = false;
  bool utf8_ = false;
  bool colours_ = false;
  bool sixteenColours_ = false;
  bool tooSmall_ = false;
  int cursorState_ = -1;
  std::vector<Cell> shown_;   // last frame sent, one per cell; empty = unknown
  std::vector<short> pairs_;  // colour pair per (fg, bg), 0 = not made yet
  short nextPair_ = 1;
  // Pixel pictures of the cells, read again only when pixels change.
  std::vector<CellPicture> pictures_;
  uint64_t picturesOf_ = UINT64_MAX;
  uint64_t shownGeneration_ = UINT64_MAX;
};

}  // namespace trv

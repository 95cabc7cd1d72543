// A character terminal that bytes written to a real terminal are replayed
// through, so that a test can read back every cell the bytes leave: the
// ECMA-48 control sequences the terminfo entries of this machine's usual
// terminals send (cursor moves, erases, SGR attributes and colours, the
// alternate character set by SO/SI or by designation), and the two margin
// behaviours an entry states: with automatic margins (am) a character in the
// last column wraps the cursor, at once or (xenl) at the next character;
// a wrap or a line feed on the last row scrolls the screen up. A repeat
// (REP) writes again the graphic character just before it, in the
// attributes and character set in force, as terminals that repeat at all
// have long done: only one of the first 256 characters, and only straight
// after it (after anything else it does nothing, and counts as unknown).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace trv::testing {

class ReplayTerminal {
 public:
  struct Cell {
    std::string text = " ";  // the character, UTF-8
    int fg = -1, bg = -1;    // colour numbers, -1 = the terminal's own
    bool bold = false, underline = false, reverse = false, italic = false;
    bool acs = false;        // drawn from the alternate character set
  };

  // am, xenl, bce: the entry's flags of those names.
  ReplayTerminal(int rows, int columns, bool am, bool xenl, bool bce);

  void Feed(const std::string& bytes);

  const Cell& At(int row, int column) const;  // 1-based
  int CursorRow() const { return row_ + 1; }
  int CursorColumn() const { return column_ + 1; }
  // Times the screen scrolled up.
  int Scrolls() const { return scrolls_; }
  // Sequences it did not know since the last call (a test may want none).
  std::vector<std::string> TakeUnknown() { return std::exchange(unknown_, {}); }

 private:
  void Put(const std::string& text);
  void LineFeed();
  void ControlSequence(const std::string& params, char final);
  void Sgr(const std::vector<int>& n);
  void Erase(int row, int from, int to);

  int rows_, columns_;
  bool am_, xenl_, bce_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  bool pendingWrap_ = false;
  Cell pen_;                  // attributes and colours in force
  bool g1Shifted_ = false;    // SO in force
  bool g0Acs_ = false, g1Acs_ = false;
  bool ansiAcs_ = false;      // SGR 11 in force
  std::string pending_;       // an incomplete sequence or character
  std::string repeatable_;    // the graphic character just written, if REP repeats it
  int scrolls_ = 0;
  std::vector<std::string> unknown_;
};

}  // namespace trv::testing

// The bytes of one screen update, built from the terminal's own terminfo
// strings. Each row that changed is written by the fewest bytes the entry
// allows: the shortest cursor moves, writing again unchanged cells where
// that is shorter than a move over them, a character repeated by rep,
// blanks by ech or the rest of the line by el, and attribute changes only
// where the attributes differ from those in force (an attribute that the
// entry can end alone is ended alone; one combined string by sgr where
// that is shorter; never a switch back to normal when nothing follows).
//
// It writes beside ncurses, which still sets the terminal up and gives it
// back: after the first clear, the library is asked for nothing but its
// terminfo strings and the cursor's visibility. (Its own updates end with a
// switch back to normal attributes every time, and send a colour switch
// for every change of colour pair, blanks included.)
#pragma once

#include <cstddef>
#include <string>

namespace trv {

class TerminalOutput {
 public:
  // One cell of a row as it must look: its bytes, ncurses attributes
  // (underline, reverse, standout, bold, alternate character set) and the
  // terminal's colour numbers (-1: none, on a terminal without colours).
  struct RowCell {
    char bytes[4] = {' '};
    unsigned char length = 1;
    unsigned long attrs = 0;
    int fg = -1, bg = -1;
    bool blank = false;    // only the background shows: any text colour and bold do
    bool changed = false;  // the terminal does not show it so now
  };

  // Clears the terminal's screen; the attributes go back to normal and the
  // cursor stands at the top left. Where the terminal clears in the
  // background colour in force (bce), the screen is cleared to colour bg
  // and the result is true: every cell is then a blank on bg.
  bool ClearScreen(int bg);
  // One cell (1-based row and column): its bytes, ncurses attributes
  // (underline, reverse, standout, bold, alternate character set) and the
  // terminal's colour numbers (-1: none, on a terminal without colours).
  void Cell(int row, int column, const char* bytes, std::size_t length, unsigned long attrs,
            int fg, int bg);
  // Brings row (1-based) up to date: every changed cell of cells[0..count)
  // (the row's columns from the first) written by the fewest bytes found.
  void Row(int row, const RowCell* cells, int count);
  // Attributes and colours back to the terminal's normal ones (on leaving:
  // the updates never switch back by themselves).
  void ResetAttributes();
  // Leaves the terminal's cursor at row, column.
  void MoveCursor(int row, int column);
  // Something else has moved the cursor.
  void ForgetCursor() { row_ = column_ = -1; }
  // The terminal's output turns a line feed into carriage return and line
  // feed (ONLCR): a line feed then also goes to the first column.
  void SetNewlineReturns(bool returns) { newlineReturns_ = returns; }
  bool Empty() const { return out_.empty(); }
  // Writes what was built to fd and starts afresh.
  void SendTo(int fd);

 private:
  // The attributes and colours in force on the terminal.
  struct Look {
    bool known = false;   // after a switch back to normal nothing is known
    unsigned long attrs = 0;
    int fg = -1, bg = -1;  // -1 = not set since the last switch to normal
    bool operator==(const Look&) const = default;
  };

  void Put(const char* capability);
  void Goto(int row, int column);
  // The shortest move from (fromRow, fromColumn) (-1: not known) to row,
  // column; empty where the cursor stands there.
  std::string ShortestMove(int fromRow, int fromColumn, int row, int column) const;
  // A move as sent with look in force: a terminal that cannot move safely
  // in standout or underline (no msgr) is switched back to normal first,
  // and look says so.
  std::string MoveWith(Look& look, int fromRow, int fromColumn, int row, int column) const;
  // The bytes that switch the attributes and colours from look to these
  // (fg or bg -1: whatever is in force), sending only what differs:
  // attributes that end alone are ended so, the others by a switch back to
  // normal (or sgr) that the colours must follow again; look becomes the
  // result.
  std::string Switch(Look& look, unsigned long attrs, int fg, int bg) const;
  void SetLook(unsigned long attrs, int fg, int bg);

  std::string out_;
  int row_ = -1, column_ = -1;  // the terminal's cursor, -1 = not known
  bool newlineReturns_ = false;
  Look look_;
};

}  // namespace trv

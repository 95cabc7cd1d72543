// The bytes of one screen update, built from the terminal's own terminfo
// strings: the shortest cursor move the entry offers where the next cell
// does not follow the last one, an attribute change only where the
// attributes differ from those in force (an attribute that the entry can
// end alone is ended alone; never a switch back to normal when nothing
// follows), and the characters.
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
  // Attributes and colours back to the terminal's normal ones (on leaving:
  // the updates never switch back by themselves).
  void ResetAttributes();
  // Leaves the terminal's cursor at row, column.
  void MoveCursor(int row, int column);
  // Bytes the shortest move from the cursor's place to row, column takes
  // (0 where it stands there already): what rewriting unchanged cells
  // instead must beat.
  std::size_t MoveCost(int row, int column) const;
  // Something else has moved the cursor.
  void ForgetCursor() { row_ = column_ = -1; }
  // The terminal's output turns a line feed into carriage return and line
  // feed (ONLCR): a line feed then also goes to the first column.
  void SetNewlineReturns(bool returns) { newlineReturns_ = returns; }
  bool Empty() const { return out_.empty(); }
  // Writes what was built to fd and starts afresh.
  void SendTo(int fd);

 private:
  void Put(const char* capability);
  void Goto(int row, int column);
  std::string ShortestMove(int row, int column) const;
  // Switches the attributes and colours in force to these, sending only
  // what differs: attributes that end alone are ended so, the others by a
  // switch back to normal that the colours must follow again.
  void SetLook(unsigned long attrs, int fg, int bg);

  std::string out_;
  int row_ = -1, column_ = -1;  // the terminal's cursor, -1 = not known
  bool newlineReturns_ = false;
  bool lookKnown_ = false;      // the attributes and colours in force are known
  unsigned long attrs_ = 0;
  int fg_ = -1, bg_ = -1;       // -1 = not set since the last switch to normal
};

}  // namespace trv

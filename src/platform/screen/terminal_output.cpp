#include "platform/screen/terminal_output.h"

#include "platform/screen/curses_headers.h"

#include <unistd.h>

#include <cerrno>

namespace trv {

namespace {

// The terminfo output functions hand their bytes to a bare function
// pointer; this names the buffer of the call in progress (one at a time,
// on the program's one thread) and nothing outside such a call.
std::string* g_sink = nullptr;

int SinkPut(int ch) {
  if (g_sink != nullptr) g_sink->push_back(static_cast<char>(ch));
  return ch;
}

struct SinkScope {
  explicit SinkScope(std::string& s) { g_sink = &s; }
  ~SinkScope() { g_sink = nullptr; }
};

bool Present(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

}  // namespace

void TerminalOutput::Put(const char* capability) {
  if (!Present(capability)) return;
  SinkScope scope(out_);
  tputs(capability, 1, SinkPut);
}

bool TerminalOutput::ClearScreen(int bg) {
  lookKnown_ = false;
  const bool inColour = back_color_erase && bg >= 0 && Present(set_a_background);
  SetLook(0, -1, inColour ? bg : -1);
  Put(clear_screen);
  row_ = column_ = -1;
  return inColour || bg < 0;
}

void TerminalOutput::SetLook(unsigned long attrs, int fg, int bg) {
  constexpr unsigned long kShown = A_UNDERLINE | A_REVERSE | A_STANDOUT | A_BOLD | A_ALTCHARSET;
  attrs &= kShown;
  if (!lookKnown_ || (attrs_ & ~attrs) != 0) {
    // Most attributes end only with the switch back to normal, which ends
    // the colours too.
    Put(exit_attribute_mode);
    if ((attrs_ & A_ALTCHARSET) != 0 || !lookKnown_) Put(exit_alt_charset_mode);
    attrs_ = 0;
    fg_ = bg_ = -1;
    lookKnown_ = true;
  }
  const unsigned long add = attrs & ~attrs_;
  if (add & A_UNDERLINE) Put(enter_underline_mode);
  if (add & A_REVERSE) Put(enter_reverse_mode);
  if (add & A_STANDOUT) Put(enter_standout_mode);
  if (add & A_BOLD) Put(enter_bold_mode);
  if (add & A_ALTCHARSET) Put(enter_alt_charset_mode);
  attrs_ = attrs;
  if (fg >= 0 && fg != fg_ && Present(set_a_foreground)) {
    Put(tiparm(set_a_foreground, fg));
    fg_ = fg;
  }
  if (bg >= 0 && bg != bg_ && Present(set_a_background)) {
    Put(tiparm(set_a_background, bg));
    bg_ = bg;
  }
}

void TerminalOutput::Goto(int row, int column) {
  if (row == row_ && column == column_) return;
  if (Present(cursor_address)) Put(tiparm(cursor_address, row - 1, column - 1));
  row_ = row;
  column_ = column;
}

void TerminalOutput::Cell(int row, int column, const char* bytes, std::size_t length,
                          unsigned long attrs, int fg, int bg) {
  // A terminal that wraps at once after its last column would scroll when
  // its bottom right cell is written: that one cell stays as it is.
  if (auto_right_margin && !eat_newline_glitch && row == LINES && column == COLS) return;
  Goto(row, column);
  SetLook(attrs, fg, bg);
  out_.append(bytes, length);
  // After the last column the cursor waits at the margin (or has wrapped):
  // the next cell is reached by a move.
  ++column_;
  if (column_ > COLS) row_ = column_ = -1;
}

void TerminalOutput::MoveCursor(int row, int column) { Goto(row, column); }

void TerminalOutput::ResetAttributes() {
  lookKnown_ = false;
  SetLook(0, -1, -1);
  Put(orig_pair);
}

void TerminalOutput::SendTo(int fd) {
  const char* p = out_.data();
  std::size_t n = out_.size();
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;  // the terminal has gone; the keyboard will say so
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  out_.clear();
}

}  // namespace trv

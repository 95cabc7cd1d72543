#include "platform/screen/terminal_output.h"

#include "platform/screen/curses_headers.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool Present(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0'; }

// The bytes of a capability as the terminal gets them (padding included).
void Render(const char* capability, std::string& into) {
  if (!Present(capability)) return;
  std::string* const outer = g_sink;
  g_sink = &into;
  tputs(capability, 1, SinkPut);
  g_sink = outer;
}

std::string Rendered(const char* capability) {
  std::string s;
  Render(capability, s);
  return s;
}

// True where a string holds an ECMA-48 attribute switch with an empty or
// zero parameter: it switches everything back to normal, whatever the
// entry calls it (ansi's rmul, xterm-mono's rmso).
bool ResetsEverything(const char* s) {
  for (const char* p = std::strstr(s, "\x1b["); p != nullptr; p = std::strstr(p + 1, "\x1b[")) {
    const char* q = p + 2;
    const char* end = q;
    while (*end != '\0' && ((*end >= '0' && *end <= '9') || *end == ';')) ++end;
    if (*end != 'm') continue;
    // Parameters between q and end: any empty or all-zero one resets.
    const char* field = q;
    for (const char* r = q;; ++r) {
      if (r == end || *r == ';') {
        bool zero = true;
        for (const char* f = field; f < r; ++f) zero = zero && *f == '0';
        if (zero) return true;
        if (r == end) break;
        field = r + 1;
      }
    }
  }
  return false;
}

// The capability that ends this one attribute and leaves the others and
// the colours as they are, or nullptr where the entry has none.
const char* EndingAlone(unsigned long attribute) {
  const char* end = nullptr;
  if (attribute == A_UNDERLINE) end = exit_underline_mode;
  else if (attribute == A_STANDOUT) end = exit_standout_mode;
  else if (attribute == A_ALTCHARSET) end = exit_alt_charset_mode;
  if (!Present(end)) return nullptr;
  if (Present(exit_attribute_mode) && std::strcmp(end, exit_attribute_mode) == 0) return nullptr;
  return ResetsEverything(end) ? nullptr : end;
}

// Reverse video shown as standout, where the two are the same switch and
// standout alone can be ended (the Linux console: rev and smso are both
// ESC [ 7 m, rmso ends it; reverse itself has no ending of its own).
bool ReverseAsStandout() {
  if (!Present(enter_reverse_mode) || !Present(enter_standout_mode)) return false;
  if (std::strcmp(enter_reverse_mode, enter_standout_mode) != 0) return false;
  if ((tigetnum(const_cast<char*>("ncv")) & 1) != 0 && tigetnum(const_cast<char*>("colors")) > 0)
    return false;  // standout may not go with colour
  return EndingAlone(A_STANDOUT) != nullptr;
}

void Repeat(const char* capability, int times, std::string& into) {
  for (int i = 0; i < times; ++i) Render(capability, into);
}

// Moves within a line from column `from` to column `to`, the shortest the
// entry offers; false where it offers none.
bool Across(int from, int to, std::string& into) {
  if (from == to) return true;
  std::string best;
  bool found = false;
  auto consider = [&](std::string s) {
    if (!s.empty() && (!found || s.size() < best.size())) {
      best = std::move(s);
      found = true;
    }
  };
  const int n = to > from ? to - from : from - to;
  const char* one = to > from ? cursor_right : cursor_left;
  const char* many = to > from ? parm_right_cursor : parm_left_cursor;
  if (Present(column_address)) consider(Rendered(tiparm(column_address, to - 1)));
  if (Present(many)) consider(Rendered(tiparm(many, n)));
  // A few single steps (longer runs never beat the other moves).
  if (Present(one) && n <= 4) {
    std::string s;
    Repeat(one, n, s);
    consider(std::move(s));
  }
  if (!found) return false;
  into += best;
  return true;
}

}  // namespace

void TerminalOutput::Put(const char* capability) { Render(capability, out_); }

std::string TerminalOutput::ShortestMove(int row, int column) const {
  if (row == row_ && column == column_) return "";
  std::string best;
  if (row == 1 && column == 1 && Present(cursor_home)) best = Rendered(cursor_home);
  if (Present(cursor_address)) {
    std::string cup = Rendered(tiparm(cursor_address, row - 1, column - 1));
    if (best.empty() || cup.size() < best.size()) best = std::move(cup);
  }
  if (row_ < 0) return best;
  auto consider = [&](std::string s) {
    if (best.empty() || s.size() < best.size()) best = std::move(s);
  };
  // Up or down first (from the present column, or from the first one after
  // a carriage return), then along the row.
  for (const bool returnFirst : {false, true}) {
    if (returnFirst && (!Present(carriage_return) || column_ == 1)) continue;
    std::string lead = returnFirst ? Rendered(carriage_return) : "";
    const int from = returnFirst ? 1 : column_;
    const int lines = row > row_ ? row - row_ : row_ - row;
    // Each way of changing the line, with the column it leaves the cursor in.
    struct Way {
      std::string bytes;
      int column;
    } ways[4];
    int count = 0;
    if (lines == 0) {
      ways[count++] = {"", from};
    } else {
      if (Present(row_address)) ways[count++] = {Rendered(tiparm(row_address, row - 1)), from};
      const char* many = row > row_ ? parm_down_cursor : parm_up_cursor;
      if (Present(many)) ways[count++] = {Rendered(tiparm(many, lines)), from};
      const char* one = row > row_ ? cursor_down : cursor_up;
      if (Present(one) && lines <= 4) {
        // A line feed where the output adds a carriage return goes to the
        // first column as well.
        const bool returns = newlineReturns_ && std::strcmp(one, "\n") == 0;
        std::string s;
        Repeat(one, lines, s);
        ways[count++] = {std::move(s), returns ? 1 : from};
      }
    }
    for (int w = 0; w < count; ++w) {
      std::string s = lead + ways[w].bytes;
      if (Across(ways[w].column, column, s)) consider(std::move(s));
    }
  }
  return best;
}

std::size_t TerminalOutput::MoveCost(int row, int column) const { return ShortestMove(row, column).size(); }

bool TerminalOutput::ClearScreen(int bg) {
  lookKnown_ = false;
  const bool inColour = back_color_erase && bg >= 0 && Present(set_a_background);
  SetLook(0, -1, inColour ? bg : -1);
  Put(clear_screen);
  // Clearing homes the cursor.
  row_ = column_ = 1;
  return inColour || bg < 0;
}

void TerminalOutput::SetLook(unsigned long attrs, int fg, int bg) {
  constexpr unsigned long kShown = A_UNDERLINE | A_REVERSE | A_STANDOUT | A_BOLD | A_ALTCHARSET;
  constexpr unsigned long kEach[] = {A_UNDERLINE, A_REVERSE, A_STANDOUT, A_BOLD, A_ALTCHARSET};
  attrs &= kShown;
  if ((attrs & A_REVERSE) != 0 && ReverseAsStandout()) attrs = (attrs & ~A_REVERSE) | A_STANDOUT;
  const bool fgSame = fg < 0 || fg == fg_;
  const bool bgSame = bg < 0 || bg == bg_;
  if (lookKnown_ && attrs == attrs_ && fgSame && bgSame) return;

  auto enter = [](unsigned long add, std::string& s) {
    if (add & A_UNDERLINE) Render(enter_underline_mode, s);
    if (add & A_REVERSE) Render(enter_reverse_mode, s);
    if (add & A_STANDOUT) Render(enter_standout_mode, s);
    if (add & A_BOLD) Render(enter_bold_mode, s);
    if (add & A_ALTCHARSET) Render(enter_alt_charset_mode, s);
  };
  auto colours = [&](int fromFg, int fromBg, std::string& s) {
    if (fg >= 0 && fg != fromFg && Present(set_a_foreground)) Render(tiparm(set_a_foreground, fg), s);
    if (bg >= 0 && bg != fromBg && Present(set_a_background)) Render(tiparm(set_a_background, bg), s);
  };

  // Ending only what ends, where each attribute that ends can end alone.
  bool alone = lookKnown_;
  std::string viaEndings;
  for (unsigned long a : kEach) {
    if (!alone || (attrs_ & ~attrs & a) == 0) continue;
    const char* end = EndingAlone(a);
    if (end == nullptr) alone = false;
    else Render(end, viaEndings);
  }
  if (alone) {
    enter(attrs & ~attrs_, viaEndings);
    colours(fg_, bg_, viaEndings);
  }
  // Or the switch back to normal, which ends the colours too.
  std::string viaNormal;
  if (!alone || (attrs_ & ~attrs) != 0) {
    Render(exit_attribute_mode, viaNormal);
    if ((attrs_ & A_ALTCHARSET) != 0 || !lookKnown_) Render(exit_alt_charset_mode, viaNormal);
    enter(attrs, viaNormal);
    colours(-1, -1, viaNormal);
  }
  if (alone && (viaNormal.empty() || viaEndings.size() <= viaNormal.size())) {
    out_ += viaEndings;
  } else {
    out_ += viaNormal;
    fg_ = bg_ = -1;
  }
  lookKnown_ = true;
  attrs_ = attrs;
  if (fg >= 0 && Present(set_a_foreground)) fg_ = fg;
  if (bg >= 0 && Present(set_a_background)) bg_ = bg;
}

void TerminalOutput::Goto(int row, int column) {
  if (row == row_ && column == column_) return;
  // A terminal that cannot move safely in standout or underline (no msgr)
  // is switched back to normal first.
  if (!move_standout_mode && lookKnown_ && (attrs_ & (A_UNDERLINE | A_REVERSE | A_STANDOUT)) != 0) {
    Put(exit_attribute_mode);
    lookKnown_ = false;
  }
  out_ += ShortestMove(row, column);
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

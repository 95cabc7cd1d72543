#include "platform/screen/terminal_output.h"

#include "platform/screen/curses_headers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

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

constexpr unsigned long kShown = A_UNDERLINE | A_REVERSE | A_STANDOUT | A_BOLD | A_ALTCHARSET;
// Attributes that do not show on a blank: it may be written in them.
constexpr unsigned long kUnseenOnBlank = A_BOLD | A_ALTCHARSET;

// The terminal repeats ch by rep: a character of one byte below 128. (A
// terminal may repeat nothing past the first 256 characters, and some
// repeat a multi-byte character's last byte.)
bool Repeats(const TerminalOutput::RowCell& cell) {
  const unsigned char ch = static_cast<unsigned char>(cell.bytes[0]);
  return Present(repeat_char) && cell.length == 1 && ch >= 0x20 && ch < 0x7F;
}

// Blanks on bg are left by erasing (ech, el): the terminal erases in the
// background colour in force (bce), or there are no colours.
bool Erases(int bg) { return back_color_erase || bg < 0; }

bool SameLook(const TerminalOutput::RowCell& a, const TerminalOutput::RowCell& b) {
  if (a.blank || b.blank) return a.blank && b.blank && a.bg == b.bg;
  return a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0 && a.attrs == b.attrs &&
         a.fg == b.fg && a.bg == b.bg;
}

}  // namespace

void TerminalOutput::Put(const char* capability) { Render(capability, out_); }

std::string TerminalOutput::ShortestMove(int fromRow, int fromColumn, int row, int column) const {
  if (row == fromRow && column == fromColumn) return "";
  std::string best;
  if (row == 1 && column == 1 && Present(cursor_home)) best = Rendered(cursor_home);
  if (Present(cursor_address)) {
    std::string cup = Rendered(tiparm(cursor_address, row - 1, column - 1));
    if (best.empty() || cup.size() < best.size()) best = std::move(cup);
  }
  if (fromRow < 0 || fromColumn < 0) return best;
  auto consider = [&](std::string s) {
    if (best.empty() || s.size() < best.size()) best = std::move(s);
  };
  // Up or down first (from the present column, or from the first one after
  // a carriage return), then along the row.
  for (const bool returnFirst : {false, true}) {
    if (returnFirst && (!Present(carriage_return) || fromColumn == 1)) continue;
    std::string lead = returnFirst ? Rendered(carriage_return) : "";
    const int from = returnFirst ? 1 : fromColumn;
    const int lines = row > fromRow ? row - fromRow : fromRow - row;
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
      const char* many = row > fromRow ? parm_down_cursor : parm_up_cursor;
      if (Present(many)) ways[count++] = {Rendered(tiparm(many, lines)), from};
      const char* one = row > fromRow ? cursor_down : cursor_up;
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

std::string TerminalOutput::MoveWith(Look& look, int fromRow, int fromColumn, int row, int column) const {
  if (row == fromRow && column == fromColumn) return "";
  std::string s;
  // A terminal that cannot move safely in standout or underline (no msgr)
  // is switched back to normal first.
  if (!move_standout_mode && look.known && (look.attrs & (A_UNDERLINE | A_REVERSE | A_STANDOUT)) != 0) {
    Render(exit_attribute_mode, s);
    look.known = false;
  }
  return s + ShortestMove(fromRow, fromColumn, row, column);
}

bool TerminalOutput::ClearScreen(int bg) {
  look_.known = false;
  const bool inColour = back_color_erase && bg >= 0 && Present(set_a_background);
  SetLook(0, -1, inColour ? bg : -1);
  Put(clear_screen);
  // Clearing homes the cursor.
  row_ = column_ = 1;
  return inColour || bg < 0;
}

std::string TerminalOutput::Switch(Look& look, unsigned long attrs, int fg, int bg) const {
  constexpr unsigned long kEach[] = {A_UNDERLINE, A_REVERSE, A_STANDOUT, A_BOLD, A_ALTCHARSET};
  attrs &= kShown;
  if ((attrs & A_REVERSE) != 0 && ReverseAsStandout()) attrs = (attrs & ~A_REVERSE) | A_STANDOUT;
  const bool fgSame = fg < 0 || fg == look.fg;
  const bool bgSame = bg < 0 || bg == look.bg;
  if (look.known && attrs == look.attrs && fgSame && bgSame) return "";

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
  bool alone = look.known;
  std::string viaEndings;
  for (unsigned long a : kEach) {
    if (!alone || (look.attrs & ~attrs & a) == 0) continue;
    const char* end = EndingAlone(a);
    if (end == nullptr) alone = false;
    else Render(end, viaEndings);
  }
  if (alone) {
    enter(attrs & ~look.attrs, viaEndings);
    colours(look.fg, look.bg, viaEndings);
  }
  // Or the switch back to normal, which ends the colours too; or sgr, the
  // wanted attributes in one string (the colours after it, as it may end
  // them).
  std::string viaNormal;
  if (!alone || (look.attrs & ~attrs) != 0) {
    Render(exit_attribute_mode, viaNormal);
    if ((look.attrs & A_ALTCHARSET) != 0 || !look.known) Render(exit_alt_charset_mode, viaNormal);
    enter(attrs, viaNormal);
    colours(-1, -1, viaNormal);
    if (Present(set_attributes)) {
      std::string viaSgr;
      Render(tiparm(set_attributes, (attrs & A_STANDOUT) != 0, (attrs & A_UNDERLINE) != 0,
                    (attrs & A_REVERSE) != 0, 0, 0, (attrs & A_BOLD) != 0, 0, 0, (attrs & A_ALTCHARSET) != 0),
             viaSgr);
      colours(-1, -1, viaSgr);
      if (viaSgr.size() < viaNormal.size()) viaNormal = std::move(viaSgr);
    }
  }
  std::string s;
  if (alone && (viaNormal.empty() || viaEndings.size() <= viaNormal.size())) {
    s = std::move(viaEndings);
  } else {
    s = std::move(viaNormal);
    look.fg = look.bg = -1;
  }
  look.known = true;
  look.attrs = attrs;
  if (fg >= 0 && Present(set_a_foreground)) look.fg = fg;
  if (bg >= 0 && Present(set_a_background)) look.bg = bg;
  return s;
}

void TerminalOutput::SetLook(unsigned long attrs, int fg, int bg) { out_ += Switch(look_, attrs, fg, bg); }

void TerminalOutput::Goto(int row, int column) {
  out_ += MoveWith(look_, row_, column_, row, column);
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

void TerminalOutput::Row(int row, const RowCell* cells, int count) {
  count = std::min(count, COLS);
  if (count <= 0) return;
  // A terminal that wraps at once after its last column would scroll when
  // its bottom right cell is written: that one cell stays as it is.
  const int writable = auto_right_margin && !eat_newline_glitch && row == LINES && count == COLS ? count - 1 : count;
  // The next changed column at or after each column (count: none).
  std::vector<int> next(static_cast<std::size_t>(count) + 1, count);
  for (int c = writable - 1; c >= 0; --c) next[c] = cells[c].changed ? c : next[c + 1];
  if (next[0] == count) return;

  // The search: at each column (0-based; the cursor there, or at the margin
  // past the last one), each look reached with the fewest bytes, the step
  // that reached it and where from.
  struct Step {
    Look look;
    std::size_t cost;
    int from, fromStep;  // column and step before (-1: the start)
    std::string bytes;
  };
  std::vector<std::vector<Step>> steps(static_cast<std::size_t>(count) + 1);
  struct {
    bool found = false;
    std::size_t cost = 0;
    int column = 0, from = -1, fromStep = -1;
    Look look;
    std::string bytes;
  } best;
  // Each step's cost: the bytes before it and its own.
  auto reach = [&](int column, const Look& look, std::size_t before, int from, int fromStep, std::string bytes) {
    const std::size_t cost = before + bytes.size();
    for (Step& s : steps[column]) {
      if (s.look != look) continue;
      if (cost < s.cost) s = {look, cost, from, fromStep, std::move(bytes)};
      return;
    }
    steps[column].push_back({look, cost, from, fromStep, std::move(bytes)});
  };
  auto finish = [&](std::size_t before, int column, const Look& look, int from, int fromStep, std::string bytes) {
    const std::size_t cost = before + bytes.size();
    if (best.found && cost >= best.cost) return;
    best.found = true;
    best.cost = cost;
    best.column = column;
    best.from = from;
    best.fromStep = fromStep;
    best.look = look;
    best.bytes = std::move(bytes);
  };
  // The cursor's column (1-based) at a column of the search; -1 at the margin.
  auto at = [&](int column) { return column + 1 <= COLS ? column + 1 : -1; };
  auto rowAt = [&](int column) { return column + 1 <= COLS ? row : -1; };

  // In: to the first changed cell, or a little before it (a vertical move
  // alone, or after a carriage return, then writing again what is between).
  const int first = next[0];
  std::vector<int> starts;
  for (int c = std::max(0, first - 8); c <= first; ++c) starts.push_back(c);
  if (first > 8) starts.push_back(0);
  if (row_ >= 1 && column_ >= 1 && column_ - 1 < std::max(0, first - 8)) starts.push_back(column_ - 1);
  for (int c : starts) {
    Look look = look_;
    std::string move = MoveWith(look, row_, column_, row, c + 1);
    reach(c, look, 0, -1, -1, std::move(move));
  }

  for (int c = 0; c <= count; ++c) {
    for (std::size_t k = 0; k < steps[c].size(); ++k) {
      const Look from = steps[c][k].look;
      const std::size_t cost = steps[c][k].cost;
      const int i = static_cast<int>(k);
      if (c == count || next[c] == count) {
        finish(cost, c, from, c, i, "");
        continue;
      }
      const RowCell& cell = cells[c];
      if (!cell.changed) {  // over unchanged cells to the next changed one
        Look look = from;
        std::string move = MoveWith(look, rowAt(c), at(c), row, next[c] + 1);
        reach(next[c], look, cost, c, i, std::move(move));
      }
      if (c >= writable) continue;
      Look look = from;
      const std::string lead =
          cell.blank ? Switch(look, from.known ? from.attrs & kUnseenOnBlank : 0, -1, cell.bg)
                     : Switch(look, cell.attrs, cell.fg, cell.bg);
      reach(c + 1, look, cost, c, i, lead + std::string(cell.bytes, cell.length));
      // The same character in the same look again: by rep.
      if (Repeats(cell)) {
        int run = c + 1, last = c;
        for (; run < writable && SameLook(cells[run], cell); ++run)
          if (cells[run].changed) last = run;
        for (const int end : {run, last + 1}) {
          if (end - c < 2) continue;
          std::string rep = lead + Rendered(tiparm(repeat_char, cell.bytes[0], end - c));
          reach(end, look, cost, c, i, std::move(rep));
        }
      }
      // Blanks erased: the rest of the line (el), or a run (ech) and then
      // a move on to the next changed cell.
      if (cell.blank && Erases(cell.bg) && (look.attrs & ~kUnseenOnBlank) == 0) {
        int run = c + 1;
        while (run < count && cells[run].blank && cells[run].bg == cell.bg) ++run;
        if (run == count && Present(clr_eol)) finish(cost, c, look, c, i, lead + Rendered(clr_eol));
        if (Present(erase_chars)) {
          std::string erase = lead + Rendered(tiparm(erase_chars, run - c));
          const int to = next[run];
          if (to == count) {
            finish(cost, c, look, c, i, std::move(erase));
          } else {
            Look moved = look;
            erase += MoveWith(moved, row, c + 1, row, to + 1);
            reach(to, moved, cost, c, i, std::move(erase));
          }
        }
      }
    }
  }

  // Back from the best end to the start, then out in order.
  std::vector<const std::string*> pieces{&best.bytes};
  for (int c = best.from, k = best.fromStep; c >= 0 && k >= 0;) {
    const Step& s = steps[c][k];
    pieces.push_back(&s.bytes);
    c = s.from;
    k = s.fromStep;
  }
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) out_ += **p;
  look_ = best.look;
  row_ = rowAt(best.column);
  column_ = at(best.column);
}

void TerminalOutput::MoveCursor(int row, int column) { Goto(row, column); }

void TerminalOutput::ResetAttributes() {
  // The switch back to normal itself (not sgr, however short): what the
  // shell after us expects to have been sent.
  Put(exit_attribute_mode);
  Put(exit_alt_charset_mode);
  Put(orig_pair);
  look_ = Look{true, 0, -1, -1};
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

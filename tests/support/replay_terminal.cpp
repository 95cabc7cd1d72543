/*
 * Replays a terminal's output bytes into a grid of character cells, so that a test can look at the
 * resulting screen. Feed splits the stream into characters, control bytes and escape sequences;
 * Put writes a character with the current pen, while ControlSequence moves the cursor, erases, or
 * passes attributes to Sgr. They share the cursor, the pen and a pending wrap, so the order of the
 * bytes decides the result. A sequence cut off at the end of one call is kept for the next.
 * Sequences the model does not know are collected in unknown_ instead of stopping the replay.
 */
#include "support/replay_terminal.h"

#include <algorithm>
#include <cstdlib>

namespace trv::testing {

// The three flags follow the terminfo capabilities of the same names. With am off, the cursor
// stays in the last column and further characters overwrite it; xenl delays the wrap until the
// next character; bce gives erased cells the pen's background.
ReplayTerminal::ReplayTerminal(int rows, int columns, bool am, bool xenl, bool bce)
    : rows_(rows), columns_(columns), am_(am), xenl_(xenl), bce_(bce),
      cells_(static_cast<size_t>(rows * columns)) {}

// Rows and columns count from 1 here but from 0 inside: with 80 columns, At(2, 1) is cell 80. The
// position is not checked, so it must lie on the screen.
const ReplayTerminal::Cell& ReplayTerminal::At(int row, int column) const {
  return cells_[static_cast<size_t>((row - 1) * columns_ + column - 1)];
}

// Bytes may be cut anywhere between calls: "ESC [ 1" followed by "2 H" gives the same result as
// the whole sequence at once.
void ReplayTerminal::Feed(const std::string& bytes) {
  std::string data = pending_ + bytes;
  pending_.clear();
  size_t i = 0;
  const size_t n = data.size();
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(data[i]);
    // Only a repeat straight after a graphic character repeats it.
    std::string repeatable;
    // Taking the character out here makes any other input forget it. The branches that stop at an
    // incomplete sequence put it back, so a repeat split over two calls still finds it.
    repeatable.swap(repeatable_);
    if (b == 0x1B) {
      if (i + 1 >= n) {
        repeatable_ = repeatable;
        break;
      }
      const char next = data[i + 1];
      if (next == '[') {
        // j runs over the parameter bytes to the final byte, which names the function; if the data
        // ends first, the whole sequence waits for the next call.
        size_t j = i + 2;
        while (j < n && static_cast<unsigned char>(data[j]) >= 0x20 &&
               static_cast<unsigned char>(data[j]) <= 0x3F)
          ++j;
        while (j < n && static_cast<unsigned char>(data[j]) >= 0x20 &&
               static_cast<unsigned char>(data[j]) <= 0x2F)
          ++j;
        if (j >= n) {
          repeatable_ = repeatable;
          break;
        }
        // Repeat: "a" followed by ESC [ 5 b puts five more, six in all. A missing or zero count
        // means one. Going through Put applies the pen and the wrap to each copy.
        if (data[j] == 'b' && data.find_first_not_of("0123456789", i + 2) == j) {
          if (repeatable.empty()) unknown_.push_back("REP not after a character it repeats");
          const int times = j > i + 2 ? std::atoi(data.substr(i + 2, j - i - 2).c_str()) : 1;
          for (int k = 0; k < std::max(times, 1) && !repeatable.empty(); ++k) Put(repeatable);
          repeatable_ = repeatable;
          i = j + 1;
          continue;
        }
        ControlSequence(data.substr(i + 2, j - i - 2), data[j]);
        i = j + 1;
        continue;
      }
      if (next == '(' || next == ')') {
        if (i + 2 >= n) {
          repeatable_ = repeatable;
          break;
        }
        (next == '(' ? g0Acs_ : g1Acs_) = data[i + 2] == '0';
        i += 3;
        continue;
      }
      if (next == 'M') {  // reverse index
        pendingWrap_ = false;
        if (row_ > 0) --row_;
      } else if (next != '=' && next != '>' && next != '7' && next != '8') {
        unknown_.push_back(data.substr(i, 2));
      }
      i += 2;
      continue;
    }
    if (b < 0x20) {
      switch (b) {
        case '\r': column_ = 0; pendingWrap_ = false; break;
        case '\n': LineFeed(); break;
        case '\b': if (column_ > 0) --column_; pendingWrap_ = false; break;
        case '\t': column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8); pendingWrap_ = false; break;
        case 0x0E: g1Shifted_ = true; break;
        case 0x0F: g1Shifted_ = false; break;
        case 0x07: break;
        default: unknown_.push_back(std::string(1, static_cast<char>(b)));
      }
      ++i;
      continue;
    }
    // The lead byte of a UTF-8 character gives its length; the whole character then fills one
    // cell.
    size_t len = 1;
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    if (i + len > n) {
      repeatable_ = repeatable;
      break;
    }
    Put(data.substr(i, len));
    // Characters past the first 256 (U+0100 on: a lead byte past 0xC3) are
    // not repeated.
    if (len == 1 || (len == 2 && b <= 0xC3)) repeatable_ = data.substr(i, len);
    i += len;
  }
  // i stands at the first byte not yet handled, so this is empty unless a sequence or character
  // was cut off.
  pending_ = data.substr(i);
}

// Moves down without changing the column. On the bottom row the top row is dropped and a blank one
// appended instead, so the grid keeps its size and row_ stays as it is.
void ReplayTerminal::LineFeed() {
  pendingWrap_ = false;
  if (row_ < rows_ - 1) {
    ++row_;
    return;
  }
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  Cell blank;
  blank.bg = bce_ ? pen_.bg : -1;
  cells_.insert(cells_.end(), static_cast<size_t>(columns_), blank);
  ++scrolls_;
}

// A wrap left pending by the last column is carried out first. With 80 columns and xenl, the 80th
// character leaves the cursor at column index 79 and the 81st lands at the start of the next row;
// so the bottom right cell can be filled without scrolling.
void ReplayTerminal::Put(const std::string& text) {
  if (pendingWrap_) {
    pendingWrap_ = false;
    column_ = 0;
    LineFeed();
  }
  Cell cell = pen_;
  cell.text = text;
  cell.acs = (g1Shifted_ ? g1Acs_ : g0Acs_) || ansiAcs_;
  cells_[static_cast<size_t>(row_ * columns_ + column_)] = cell;
  if (column_ < columns_ - 1) {
    ++column_;
  } else if (am_) {
    if (xenl_) {
      pendingWrap_ = true;
    } else {
      column_ = 0;
      LineFeed();
    }
  }
}

// Clears from up to but not including to, both counted from 0. The cursor does not move.
void ReplayTerminal::Erase(int row, int from, int to) {
  Cell blank;
  blank.bg = bce_ ? pen_.bg : -1;
  for (int c = from; c < to; ++c) cells_[static_cast<size_t>(row * columns_ + c)] = blank;
}

void ReplayTerminal::ControlSequence(const std::string& params, char final) {
  const bool priv = !params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '=');
  std::vector<int> n;
  {
    std::string p = priv ? params.substr(1) : params;
    size_t start = 0;
    while (!p.empty()) {
      const size_t semi = p.find(';', start);
      // An empty parameter becomes 0, which arg() below turns into the default: ESC [ ; 5 H gives
      // 0 and 5, so row 1, column 5.
      n.push_back(std::atoi(p.substr(start, semi - start).c_str()));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
  }
  auto arg = [&](size_t k, int dflt) { return k < n.size() && n[k] != 0 ? n[k] : dflt; };
  if (priv) {
    if (final != 'h' && final != 'l' && final != 'c') unknown_.push_back("[" + params + final);
    return;
  }
  // A change of attributes between the last column and the next character must not cancel the
  // pending wrap; the other functions do.
  if (final != 'm') pendingWrap_ = false;
  switch (final) {
    case 'm': Sgr(n.empty() ? std::vector<int>{0} : n); break;
    case 'H': case 'f':
      // Positions off the screen are clamped: with 24 rows, 99;5 gives row_ 23 and column_ 4.
      row_ = std::clamp(arg(0, 1), 1, rows_) - 1;
      column_ = std::clamp(arg(1, 1), 1, columns_) - 1;
      break;
    case 'G': column_ = std::clamp(arg(0, 1), 1, columns_) - 1; break;
    case 'd': row_ = std::clamp(arg(0, 1), 1, rows_) - 1; break;
    case 'A': row_ = std::max(0, row_ - arg(0, 1)); break;
    case 'B': row_ = std::min(rows_ - 1, row_ + arg(0, 1)); break;
    case 'C': column_ = std::min(columns_ - 1, column_ + arg(0, 1)); break;
    case 'D': column_ = std::max(0, column_ - arg(0, 1)); break;
    case 'J': {
      const int mode = n.empty() ? 0 : n[0];
      if (mode == 2) {
        for (int r = 0; r < rows_; ++r) Erase(r, 0, columns_);
      } else if (mode == 0) {
        Erase(row_, column_, columns_);
        for (int r = row_ + 1; r < rows_; ++r) Erase(r, 0, columns_);
      } else {
        unknown_.push_back("[" + params + final);
      }
      break;
    }
    case 'K': Erase(row_, column_, columns_); break;
    case 'X': Erase(row_, column_, std::min(columns_, column_ + arg(0, 1))); break;
    case '@': {  // insert blanks, shifting the rest of the row right
      // With 80 columns, the cursor at index 10 and k = 3, the rotation brings cells 77 to 79 to
      // 10 to 12, where they are erased, and moves 10 to 76 up to 13 to 79. The limit on k keeps
      // this within the row.
      const int k = std::min(arg(0, 1), columns_ - column_);
      auto rowStart = cells_.begin() + row_ * columns_;
      std::rotate(rowStart + column_, rowStart + columns_ - k, rowStart + columns_);
      Erase(row_, column_, column_ + k);
      break;
    }
    case 'r':  // the scrolling region: only the whole screen is modelled
      if (arg(0, 1) != 1 || arg(1, rows_) != rows_) unknown_.push_back("[" + params + final);
      row_ = column_ = 0;
      break;
    case 'h': case 'l': case 't': break;  // modes, window title stack
    default: unknown_.push_back("[" + params + final);
  }
}

// Applies the codes from left to right to the pen, so a 0 undoes only what came before it. Colours
// are -1 for the default, 0 to 7, and 8 to 15 for the bright ones: 94 gives 94 - 90 + 8 = 12.
void ReplayTerminal::Sgr(const std::vector<int>& n) {
  for (size_t k = 0; k < n.size(); ++k) {
    const int c = n[k];
    if (c == 0) {
      const bool acs = ansiAcs_;
      pen_ = Cell{};
      ansiAcs_ = acs;
    } else if (c == 1) pen_.bold = true;
    else if (c == 3) pen_.italic = true;
    else if (c == 4) pen_.underline = true;
    else if (c == 7) pen_.reverse = true;
    else if (c == 2 || c == 5 || c == 8) {}
    else if (c == 10) ansiAcs_ = false;
    else if (c == 11) ansiAcs_ = true;
    else if (c == 22) pen_.bold = false;
    else if (c == 23) pen_.italic = false;
    else if (c == 24) pen_.underline = false;
    else if (c == 25 || c == 28) {}
    else if (c == 27) pen_.reverse = false;
    else if (c >= 30 && c <= 37) pen_.fg = c - 30;
    else if (c == 39) pen_.fg = -1;
    else if (c >= 40 && c <= 47) pen_.bg = c - 40;
    else if (c == 49) pen_.bg = -1;
    else if (c >= 90 && c <= 97) pen_.fg = c - 90 + 8;
    else if (c >= 100 && c <= 107) pen_.bg = c - 100 + 8;
    else if ((c == 38 || c == 48) && k + 2 < n.size() && n[k + 1] == 5) {
      (c == 38 ? pen_.fg : pen_.bg) = n[k + 2];
      // Steps over the 5 and the colour number; otherwise the 1 in 38;5;1 would be read as bold.
      k += 2;
    } else {
      unknown_.push_back("SGR " + std::to_string(c));
    }
  }
}

}  // namespace trv::testing

// Where the baud-rate and parity choices stand in the terminal screen's
// panel, and what each row means. The panel is addressed through the panel
// window (rows and columns of that window); the screen that draws the marks
// and the keys that move them share these tables.
#pragma once

#include <cstddef>

namespace trv::panel {

constexpr int kBaudMarkColumn = 68;
constexpr int kParityMarkColumn = 65;

struct BaudChoiceRow {
  int row;
  int baudIndex;  // its text is sent after "/BR_"
};
// Top to bottom.
inline constexpr BaudChoiceRow kBaudRows[] = {
    {4, 6}, {5, 0}, {6, 1}, {7, 2}, {8, 3}, {9, 4}, {10, 5},
};

struct ParityChoiceRow {
  int row;
  int parityIndex;
  const char* code;  // as sent after "/PS_"
};
inline constexpr ParityChoiceRow kParityRows[] = {
    {12, 0, "EV"}, {13, 1, "OD"}, {14, 2, "NO"},
};

template <class Row, std::size_t N>
constexpr const Row* RowAt(const Row (&rows)[N], int row) {
  for (const Row& r : rows)
    if (r.row == row) return &r;
  return nullptr;
}

inline const BaudChoiceRow* BaudRowOfIndex(int baudIndex) {
  for (const BaudChoiceRow& r : kBaudRows)
    if (r.baudIndex == baudIndex) return &r;
  return nullptr;
}

inline const ParityChoiceRow* ParityRowOfIndex(int parityIndex) {
  for (const ParityChoiceRow& r : kParityRows)
    if (r.parityIndex == parityIndex) return &r;
  return nullptr;
}

// The row a choice mark moves to: one up or down, going round at the ends.
// Baud rows run 4..10 in order; parity rows go up 13, 12, 14, 13 and down
// 12, 13, 14, 12, which is the same round trip over 12..14.
constexpr int NextChoiceRow(int row, int first, int last, bool up) {
  if (row < first || row > last) return up ? last : first;
  if (up) return row == first ? last : row - 1;
  return row == last ? first : row + 1;
}

}  // namespace trv::panel

// Expectations on the screen model: texts at rows and columns in a colour
// role, and marks as runs of pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/rig.h"

namespace trv::testing {

enum class Role { Text, Editable, Fault, Inactive };

inline int ColourOf(const ColourRoles& k, Role r) {
  switch (r) {
    case Role::Text: return k.TextColour;
    case Role::Editable: return k.EditableColour;
    case Role::Fault: return k.FaultColour;
    case Role::Inactive: return k.InactiveColour;
  }
  return -1;
}

struct TextAt {
  int row;
  int column;
  const char* text;
  Role role;
};

// The text stands at (row, column) and its first cell has the role's colour.
inline void ExpectTexts(const Rig& rig, const TextAt* texts, std::size_t n) {
  const ColourRoles& k = rig.console->colours;
  for (std::size_t i = 0; i < n; ++i) {
    const TextAt& t = texts[i];
    const int len = static_cast<int>(std::string(t.text).size());
    EXPECT_EQ(rig.Text(t.row, t.column, len), t.text) << "at " << t.row << "," << t.column;
    EXPECT_EQ(rig.screen.ColourAt(t.row, t.column), ColourOf(k, t.role))
        << "colour of \"" << t.text << "\" at " << t.row << "," << t.column;
  }
}

// A horizontal mark from (x, y) for length pixels in colour, with no pixel
// of that colour just before or after it.
inline void ExpectMark(const Rig& rig, int x, int y, int length, int colour) {
  for (int i = 0; i < length; ++i) EXPECT_EQ(rig.screen.PixelAt(x + i, y), colour) << x + i << "," << y;
  EXPECT_NE(rig.screen.PixelAt(x - 1, y), colour) << "mark starts at " << x << "," << y;
  EXPECT_NE(rig.screen.PixelAt(x + length, y), colour) << "mark ends at " << x + length - 1 << "," << y;
}

inline bool RowsBlank(const Rig& rig, int firstRow, int lastRow, int column, int length) {
  for (int r = firstRow; r <= lastRow; ++r)
    if (rig.Text(r, column, length) != std::string(static_cast<std::size_t>(length), ' ')) return false;
  return true;
}

}  // namespace trv::testing

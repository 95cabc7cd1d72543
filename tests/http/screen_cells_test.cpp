// The event stream's diff of two screen copies: a change in a cell's text,
// colour or pixels alone is found, in whatever row it falls; nothing else
// is sent.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "http/screen_cells.h"

namespace trv::testing {
namespace {

TEST(ScreenCells, OnlyTheChangedCellIsSentWhateverChangedInIt) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> change;
    const char* cell;  // "[row,column," of the one cell sent
  };
  const Case cases[] = {
      {"text", [](Screen& s) { s.SetTextPosition(12, 40); s.OutText("Q"); }, "[12,40,"},
      {"colour of a blank", [](Screen& s) { s.SetTextColour(9); s.SetTextPosition(1, 1); s.OutText(" "); }, "[1,1,"},
      {"one pixel, the last row of the screen", [](Screen& s) { s.SetPixel(639, 479, 4); }, "[30,80,"},
      {"one pixel, a cell's top line", [](Screen& s) { s.SetPixel(8 * 20, 16 * 7, 2); }, "[8,21,"},
  };
  for (const Case& c : cases) {
    Screen before;
    ASSERT_TRUE(before.SetVideoMode(18));
    before.ClearScreen();
    Screen now = before;
    EXPECT_EQ(ChangedCellsJson(now, &before), "[]") << c.what;
    c.change(now);
    const std::string cells = ChangedCellsJson(now, &before);
    EXPECT_EQ(cells.rfind(std::string("[") + c.cell, 0), 0u) << c.what << ": " << cells.substr(0, 40);
    EXPECT_EQ(cells.find("],["), std::string::npos) << c.what << ": more than one cell in " << cells.substr(0, 80);
  }
}

}  // namespace
}  // namespace trv::testing

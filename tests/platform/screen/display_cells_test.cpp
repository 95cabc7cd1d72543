#include <gtest/gtest.h>

#include <cwctype>
#include <set>

#include "platform/picture/cell_picture.h"
#include "platform/screen/cp437.h"
#include "platform/screen/screen.h"

namespace trv {
namespace {

TEST(Cp437Glyphs, NoByteShowsAsAControlCharacter) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t g = Cp437Glyph(static_cast<uint8_t>(b));
    EXPECT_GE(g, 0x20u) << b;
    EXPECT_FALSE(g >= 0x7F && g < 0xA0) << b;  // C1 controls and DEL
    EXPECT_FALSE(g >= 0xD800 && g < 0xE000) << b;
    if (b != 0 && b != 32 && b != 255) {
      EXPECT_TRUE(seen.insert(g).second) << "repeated glyph for " << b;
    }
  }
  EXPECT_EQ(Cp437Glyph('A'), U'A');
  EXPECT_EQ(Cp437Glyph(1), U'\u263A');
  EXPECT_EQ(Cp437Glyph(0x1B), U'\u2190');
  EXPECT_EQ(Cp437Glyph(127), U'\u2302');
  EXPECT_EQ(Cp437Glyph(0xC4), U'\u2500');
  EXPECT_EQ(Cp437Glyph(0xFE), U'\u25A0');
}

TEST(Cp437Glyphs, TypedCharactersMapBackToTheirByte) {
  for (int b = 1; b < 255; ++b) EXPECT_EQ(Cp437ByteOf(Cp437Glyph(static_cast<uint8_t>(b))), b) << b;
  EXPECT_EQ(Cp437ByteOf(U'\u20AC'), -1);  // the euro sign is not in the set
}

TEST(CellLines, EdgesGiveTheLineDrawingShape) {
  struct {
    CellEdges edges;
    CellLine line;
  } cases[] = {
      {{true, true, false, false}, CellLine::Horizontal},
      {{false, true, false, false}, CellLine::Horizontal},
      {{false, false, true, true}, CellLine::Vertical},
      {{false, false, false, true}, CellLine::Vertical},
      {{false, true, false, true}, CellLine::DownRight},
      {{true, false, false, true}, CellLine::DownLeft},
      {{false, true, true, false}, CellLine::UpRight},
      {{true, false, true, false}, CellLine::UpLeft},
      {{true, true, false, true}, CellLine::TeeDown},
      {{true, true, true, false}, CellLine::TeeUp},
      {{false, true, true, true}, CellLine::TeeRight},
      {{true, false, true, true}, CellLine::TeeLeft},
      {{true, true, true, true}, CellLine::Cross},
      {{false, false, false, false}, CellLine::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineForEdges(c.edges), c.line)
        << c.edges.left << c.edges.right << c.edges.up << c.edges.down;
  }
}

class CellPictureTest : public ::testing::Test {
 protected:
  CellPictureTest() {
    screen.SetVideoMode(18);
    screen.ClearScreen();
  }
  CellLine LineAt(int row, int column) const { return PictureOfCell(screen, row, column).line; }
  Screen screen{nullptr};
};

TEST_F(CellPictureTest, BoxOutlineBecomesCornersAndEdges) {
  // The outer box of the data screens: (0, 35) to (639, 392).
  screen.SetColour(9);
  screen.Rectangle(false, 0, 35, 639, 392);
  EXPECT_EQ(LineAt(3, 1), CellLine::DownRight);
  EXPECT_EQ(LineAt(3, 40), CellLine::Horizontal);
  EXPECT_EQ(LineAt(3, 80), CellLine::DownLeft);
  EXPECT_EQ(LineAt(10, 1), CellLine::Vertical);
  EXPECT_EQ(LineAt(10, 80), CellLine::Vertical);
  EXPECT_EQ(LineAt(25, 1), CellLine::UpRight);
  EXPECT_EQ(LineAt(25, 80), CellLine::UpLeft);
  EXPECT_EQ(LineAt(10, 40), CellLine::None);
  EXPECT_EQ(PictureOfCell(screen, 3, 40).lineColour, 9);
}

TEST_F(CellPictureTest, JoiningLinesMakeTeesAndCrossings) {
  screen.SetColour(9);
  screen.Rectangle(false, 4, 39, 211, 388);
  screen.MoveTo(4, 181);  // a separating line across the column box
  screen.LineTo(211, 181);
  screen.MoveTo(100, 100);  // and a line crossing it
  screen.LineTo(100, 300);
  EXPECT_EQ(LineAt(12, 1), CellLine::TeeRight);   // y 181 is row 12
  EXPECT_EQ(LineAt(12, 27), CellLine::TeeLeft);   // x 211 is column 27
  EXPECT_EQ(LineAt(12, 13), CellLine::Cross);     // x 100 is column 13
  EXPECT_EQ(LineAt(7, 13), CellLine::Vertical);   // y 100: the line ends going down
}

TEST_F(CellPictureTest, ShallowCurvesAreLinesNotTees) {
  screen.SetColour(13);
  // The top of a wide ellipse crosses the boundary between rows 4 and 5
  // (y 63 / 64) in two-pixel steps.
  screen.Arc(100, 62, 540, 200, 540, 131, 540, 131);
  for (int column = 20; column <= 60; ++column) {
    for (int row : {4, 5}) {
      const CellLine line = LineAt(row, column);
      EXPECT_TRUE(line == CellLine::Horizontal || line == CellLine::None)
          << "row " << row << " column " << column << " shape " << static_cast<int>(line);
    }
  }
  screen.ClearScreen();
  screen.MoveTo(8, 40);  // a 45-degree line still reads as a line through the cells
  screen.LineTo(200, 232);
  EXPECT_NE(LineAt(6, 8), CellLine::None);
  EXPECT_NE(LineAt(6, 8), CellLine::Dot);
}

TEST_F(CellPictureTest, ShortMarkOnTheLowestRowsIsAnUnderline) {
  screen.SetColour(14);
  screen.MoveTo(24, 110);  // under the first letter at row 7, column 4
  screen.LineTo(31, 110);
  const CellPicture mark = PictureOfCell(screen, 7, 4);
  EXPECT_TRUE(mark.underline);
  EXPECT_EQ(mark.underlineColour, 14);
  EXPECT_EQ(mark.line, CellLine::None);
  EXPECT_FALSE(PictureOfCell(screen, 7, 5).underline);
  EXPECT_EQ(LineAt(7, 5), CellLine::None);

  screen.MoveTo(448, 158);  // a 6-pixel mark
  screen.LineTo(453, 158);
  EXPECT_TRUE(PictureOfCell(screen, 10, 57).underline);

  screen.SetColour(9);  // a long line on the same pixel row is a line, not marks
  screen.MoveTo(300, 142);
  screen.LineTo(400, 142);
  EXPECT_FALSE(PictureOfCell(screen, 9, 45).underline);
  EXPECT_EQ(LineAt(9, 45), CellLine::Horizontal);
}

TEST_F(CellPictureTest, FilledAreaColoursTheBackground) {
  screen.SetColour(13);
  screen.Rectangle(true, 160, 64, 239, 127);  // rows 5-8, columns 21-30
  const CellPicture inside = PictureOfCell(screen, 6, 25);
  EXPECT_EQ(inside.fillColour, 13);
  EXPECT_EQ(inside.line, CellLine::None);
  EXPECT_EQ(PictureOfCell(screen, 6, 31).fillColour, 0);
}

}  // namespace
}  // namespace trv

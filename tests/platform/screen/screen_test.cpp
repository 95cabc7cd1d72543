/*
 * Checks a Screen by drawing through its calls and reading the result back from its text cells and
 * pixels, so almost everything runs with no display attached. Text, colours, window, position,
 * clip region and drawing point are state that stays in the Screen between calls, which makes the
 * order of calls within a test part of what is tested. Text coordinates count from 1 as row then
 * column, pixel coordinates from 0 as x then y. The last test attaches a counting display to see
 * when mode changes and presenting reach it.
 */
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace trv {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  // The mode comes first because a Screen has no size until one is set: its width reads 0 before
  // that. Tests then start from a blank 640 by 480 screen of 30 rows and 80 columns.
  ScreenTest() {
    screen.SetVideoMode(18);
    screen.ClearScreen();
  }
  Screen screen{nullptr};
};

TEST_F(ScreenTest, TextGoesToWindowRelativePositionInTextColour) {
  // The window is given as top, left, bottom, right. Position (2, 4) inside it is screen row 3 + 2
  // - 1 = 4 and column 2 + 4 - 1 = 5. Three characters later the window column is 7 and the screen
  // column 8.
  screen.SetTextWindow(3, 2, 23, 50);
  screen.SetTextPosition(2, 4);
  screen.SetTextColour(14);
  screen.OutText("ABC");
  EXPECT_EQ(screen.TextAt(4, 5, 3), "ABC");
  EXPECT_EQ(screen.ColourAt(4, 5), 14);
  EXPECT_EQ(screen.ColourAt(4, 8), 0);
  EXPECT_EQ(screen.GetTextPosition().row, 2);
  EXPECT_EQ(screen.GetTextPosition().column, 7);
  EXPECT_EQ(screen.CursorScreenRow(), 4);
  EXPECT_EQ(screen.CursorScreenColumn(), 8);
}

// Text written over it, the window scrolled through it and the screen
// cleared: the standing text is there after each, and gone when taken away.
TEST_F(ScreenTest, AStandingTextOutlastsWritingScrollingAndClearing) {
  screen.SetStandingText(5, 10, "MARK", 14);
  screen.SetTextColour(15);
  screen.SetTextWindow(5, 1, 6, 80);
  // Characters 10 to 13 of this text, "9ABC", fall on columns 10 to 13, where the standing text
  // covers them. The position still advances under it, so "D" lands in column 14.
  screen.OutText("0123456789ABCDEFG");
  EXPECT_EQ(screen.TextAt(5, 1, 17), "012345678MARKDEFG");
  EXPECT_EQ(screen.ColourAt(5, 10), 14);
  screen.ScrollTextWindow(1);
  EXPECT_EQ(screen.TextAt(5, 1, 17), "         MARK    ");
  screen.ScrollTextWindow(-1);
  EXPECT_EQ(screen.TextAt(5, 10, 4), "MARK");
  EXPECT_EQ(screen.TextAt(6, 10, 4), "    ") << "what stands does not scroll with the text";
  screen.ClearScreen();
  EXPECT_EQ(screen.TextAt(5, 10, 4), "MARK");
  screen.SetStandingText(5, 10, "", 14);
  EXPECT_EQ(screen.TextAt(5, 10, 4), "    ");
  // Setting the window again returns the position to its top left, so the tenth character falls on
  // column 10 once more.
  screen.SetTextWindow(5, 1, 6, 80);
  screen.OutText("0123456789ABC");
  EXPECT_EQ(screen.TextAt(5, 10, 4), "9ABC");
}

TEST_F(ScreenTest, SettingTheWindowPutsThePositionAtItsTopLeft) {
  // This position is there to be discarded. Were it kept relative to the new window, the X would
  // land at row 11, column 5.
  screen.SetTextPosition(5, 5);
  screen.SetTextWindow(7, 1, 21, 79);
  screen.OutText("X");
  EXPECT_EQ(screen.CharAt(7, 1), 'X');
}

TEST_F(ScreenTest, FillingTheLastCellDoesNotScrollButTheNextCharacterWraps) {
  screen.SetTextWindow(1, 1, 27, 79);
  screen.SetTextPosition(1, 1);
  screen.OutText("top");
  screen.SetTextPosition(27, 78);
  // The two characters fill columns 78 and 79, the last of the window. The wrap is held back until
  // another character arrives, so the bottom right cell can be used without losing the top row.
  screen.OutText("yz");
  EXPECT_EQ(screen.TextAt(1, 1, 3), "top");
  EXPECT_EQ(screen.TextAt(27, 78, 2), "yz");
  EXPECT_EQ(screen.CharAt(27, 80), ' ');  // outside the window, untouched

  screen.OutText("!");  // wraps past the bottom: the window scrolls one line
  EXPECT_EQ(screen.TextAt(26, 78, 2), "yz");
  EXPECT_EQ(screen.CharAt(27, 1), '!');
  EXPECT_NE(screen.TextAt(1, 1, 3), "top");
}

TEST_F(ScreenTest, LongTextWrapsAtTheWindowsRightEdge) {
  // Columns 2 to 10 hold nine characters, so the tenth starts the next row at the window's left
  // edge, column 2.
  screen.SetTextWindow(3, 2, 23, 10);
  screen.OutText("0123456789AB");
  EXPECT_EQ(screen.TextAt(3, 2, 9), "012345678");
  EXPECT_EQ(screen.TextAt(4, 2, 3), "9AB");
  EXPECT_EQ(screen.CharAt(3, 11), ' ');
}

TEST_F(ScreenTest, ScrollMovesTextAndPixelsInsideTheWindowOnly) {
  screen.SetTextWindow(3, 2, 5, 10);  // screen cells rows 3..5, columns 2..10
  screen.SetTextPosition(2, 1);
  screen.OutText("mid");
  screen.SetTextPosition(3, 1);
  screen.OutText("low");
  // A text cell covers 8 by 16 pixels. x = 8 is the first pixel of column 2, and y = 53 lies in
  // row 4, which spans 48 to 63.
  screen.SetPixel(8, 3 * 16 + 5, 9);   // row 4, column 2 (inside)
  screen.SetPixel(0, 3 * 16 + 5, 9);   // row 4, column 1 (outside)
  // Column 1 can't be reached from the narrow window, so the window is widened for one character
  // and then put back, since scrolling acts on the current window.
  screen.SetTextWindow(1, 1, 30, 80);
  screen.SetTextPosition(4, 1);
  screen.OutText("#");  // outside the scrolled window
  screen.SetTextWindow(3, 2, 5, 10);

  // One text row up is 16 pixels up: the inside pixel goes from y = 53 to y = 37, and its old
  // place is cleared to 0.
  screen.ScrollTextWindow(1);
  EXPECT_EQ(screen.TextAt(3, 2, 3), "mid");
  EXPECT_EQ(screen.TextAt(4, 2, 3), "low");
  EXPECT_EQ(screen.TextAt(5, 2, 3), "   ");
  EXPECT_EQ(screen.CharAt(4, 1), '#');
  EXPECT_EQ(screen.PixelAt(8, 2 * 16 + 5), 9);
  EXPECT_EQ(screen.PixelAt(8, 3 * 16 + 5), 0);
  EXPECT_EQ(screen.PixelAt(0, 3 * 16 + 5), 9);

  screen.ScrollTextWindow(-1);  // down: a blank line opens at the top
  EXPECT_EQ(screen.TextAt(3, 2, 3), "   ");
  EXPECT_EQ(screen.TextAt(4, 2, 3), "mid");
  EXPECT_EQ(screen.TextAt(5, 2, 3), "low");
  EXPECT_EQ(screen.PixelAt(8, 3 * 16 + 5), 9);

  screen.ScrollTextWindow(100);  // more than the window holds: all cleared
  for (int r = 3; r <= 5; ++r) EXPECT_EQ(screen.TextAt(r, 2, 9), std::string(9, ' '));
}

TEST_F(ScreenTest, PositionsAndReadsOutsideTheScreenStayInBounds) {
  screen.SetTextWindow(-5, -5, 99, 99);
  EXPECT_EQ(screen.GetTextWindow().top, 1);
  EXPECT_EQ(screen.GetTextWindow().right, 80);
  screen.SetTextPosition(500, 500);
  screen.OutText("Z");
  EXPECT_EQ(screen.CharAt(30, 80), 'Z');
  EXPECT_EQ(screen.CharAt(0, 0), ' ');
  EXPECT_EQ(screen.CharAt(31, 81), ' ');
  // The read is cut at the screen edge: columns 78, 79 and 80 give three characters, not ten.
  EXPECT_EQ(screen.TextAt(1, 78, 10).size(), 3u);
  // -1 marks a point off the screen, as 0 is a colour a real pixel can have.
  EXPECT_EQ(screen.PixelAt(-1, 0), -1);
  EXPECT_EQ(screen.PixelAt(640, 479), -1);
}

TEST_F(ScreenTest, LinesAndRectanglesAreClipped) {
  screen.SetColour(9);
  screen.MoveTo(-50, 10);
  screen.LineTo(700, 10);
  EXPECT_EQ(screen.PixelAt(0, 10), 9);
  EXPECT_EQ(screen.PixelAt(639, 10), 9);

  // Both corners belong to the clip region, and it limits filled shapes and outlines alike. The
  // filled square from 50 to 150 leaves only 100 to 150.
  screen.SetClipRegion(100, 100, 199, 199);
  screen.SetColour(4);
  screen.Rectangle(true, 50, 50, 150, 150);
  EXPECT_EQ(screen.PixelAt(99, 120), 0);
  EXPECT_EQ(screen.PixelAt(100, 100), 4);
  EXPECT_EQ(screen.PixelAt(150, 150), 4);
  EXPECT_EQ(screen.PixelAt(151, 150), 0);
  screen.Rectangle(false, 120, 120, 400, 400);
  EXPECT_EQ(screen.PixelAt(199, 120), 4);
  EXPECT_EQ(screen.PixelAt(200, 120), 0);
}

TEST_F(ScreenTest, DiagonalLineVisitsEveryColumnOnce) {
  screen.SetColour(1);
  screen.MoveTo(0, 0);
  // The line is wider than it is high, so it takes one pixel per column, both ends included: 21 in
  // all.
  screen.LineTo(20, 5);
  int lit = 0;
  for (int x = 0; x <= 20; ++x) {
    int inColumn = 0;
    for (int y = 0; y <= 5; ++y) inColumn += screen.PixelAt(x, y) == 1;
    EXPECT_EQ(inColumn, 1) << "x=" << x;
    lit += inColumn;
  }
  EXPECT_EQ(lit, 21);
  EXPECT_EQ(screen.PixelAt(20, 5), 1);
}

TEST_F(ScreenTest, FloodFillStopsAtTheBoundaryAndCrossesOtherColours) {
  screen.SetColour(9);
  screen.Rectangle(false, 10, 10, 50, 40);
  screen.SetColour(14);
  screen.MoveTo(20, 20);
  screen.LineTo(30, 20);  // a mark of another colour inside
  screen.SetColour(13);
  // The third argument is the colour that stops the fill; the colour painted is the current one,
  // 13.
  screen.FloodFill(15, 15, 9);
  EXPECT_EQ(screen.PixelAt(11, 11), 13);
  EXPECT_EQ(screen.PixelAt(49, 39), 13);
  EXPECT_EQ(screen.PixelAt(25, 20), 13);  // not a boundary: filled over
  EXPECT_EQ(screen.PixelAt(10, 10), 9);
  EXPECT_EQ(screen.PixelAt(9, 15), 0);
  EXPECT_EQ(screen.PixelAt(51, 15), 0);
}

TEST_F(ScreenTest, FloodFillOfAnOpenScreenIsBoundedByTheClipRegion) {
  screen.SetClipRegion(0, 0, 99, 99);
  screen.SetColour(2);
  screen.FloodFill(50, 50, 15);
  EXPECT_EQ(screen.PixelAt(0, 0), 2);
  EXPECT_EQ(screen.PixelAt(99, 99), 2);
  EXPECT_EQ(screen.PixelAt(100, 50), 0);
  screen.SetClipRegion(0, 0, 639, 479);
  screen.SetColour(3);
  // The area filled before, in colour 2, is no obstacle and is painted over too.
  screen.FloodFill(320, 240, 15);  // whole screen, no boundary at all
  EXPECT_EQ(screen.PixelAt(639, 479), 3);
  EXPECT_EQ(screen.PixelAt(0, 0), 3);
}

TEST_F(ScreenTest, FullArcIsClosedAndHoldsAFill) {
  screen.SetColour(9);
  // The box gives a centre of (140, 120) and radii of 40 and 20; the points checked below are its
  // four extremes. A gap in the outline would let the fill leak out to (200, 120).
  screen.Arc(100, 100, 180, 140, 180, 120, 180, 120);  // same rays: whole ellipse
  EXPECT_EQ(screen.PixelAt(180, 120), 9);
  EXPECT_EQ(screen.PixelAt(100, 120), 9);
  EXPECT_EQ(screen.PixelAt(140, 100), 9);
  EXPECT_EQ(screen.PixelAt(140, 140), 9);
  screen.SetColour(13);
  screen.FloodFill(140, 120, 9);
  EXPECT_EQ(screen.PixelAt(120, 120), 13);
  EXPECT_EQ(screen.PixelAt(101, 101), 0);  // outside the ellipse's corner
  EXPECT_EQ(screen.PixelAt(200, 120), 0);
}

TEST_F(ScreenTest, ArcRunsCounterClockwiseFromStartRayToEndRay) {
  screen.SetColour(9);
  // From the right (0 degrees) to the top (90 degrees): the upper right quarter.
  screen.Arc(100, 100, 200, 200, 300, 150, 150, 0);
  // The centre is (150, 150) and the radius 50. The start and end points given lie off the circle
  // and only set the directions of the rays.
  EXPECT_EQ(screen.PixelAt(200, 150), 9);
  EXPECT_EQ(screen.PixelAt(150, 100), 9);
  // At 45 degrees the offset is 50 * 0.707 = 35.4 each way. A small square is searched because
  // rounding may pick a neighbouring pixel.
  int near45 = 0;  // the circle passes within a pixel of (185.4, 114.6)
  for (int y = 113; y <= 116; ++y)
    for (int x = 184; x <= 187; ++x) near45 += screen.PixelAt(x, y) == 9;
  EXPECT_GT(near45, 0);
  EXPECT_EQ(screen.PixelAt(100, 150), 0);  // left side not drawn
  EXPECT_EQ(screen.PixelAt(150, 200), 0);  // bottom not drawn
}

TEST_F(ScreenTest, ClearScreenClearsTextAndPixels) {
  screen.OutText("hello");
  screen.SetColour(5);
  screen.Rectangle(true, 0, 0, 639, 479);
  screen.ClearScreen();
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.PixelAt(320, 240), 0);
}

TEST_F(ScreenTest, VideoModesWithoutADisplay) {
  // A fresh Screen is needed, as the fixture's own already has a mode set.
  Screen s{nullptr};
  EXPECT_EQ(s.GetVideoConfig().width, 0);
  EXPECT_TRUE(s.SetVideoMode(18));
  EXPECT_EQ(s.GetVideoConfig().width, 640);
  EXPECT_EQ(s.GetVideoConfig().height, 480);
  EXPECT_EQ(s.GetVideoConfig().mode, 18);
  EXPECT_FALSE(s.SetVideoMode(99));
  // -1 goes back to the mode found at the start, reported here as 3.
  EXPECT_TRUE(s.SetVideoMode(-1));
  EXPECT_EQ(s.GetVideoConfig().mode, 3);
}

struct FakeDisplay : Display {
  bool usable = true;
  int entered = 0, left = 0, presented = 0;
  bool Usable() override { return usable; }
  void Enter() override { ++entered; }
  void Leave() override { ++left; }
  void Present(const Screen&) override { ++presented; }
};

TEST_F(ScreenTest, VideoModeFollowsTheDisplay) {
  // The display is declared before the Screen that points to it, so it is destroyed after it.
  FakeDisplay unusable;
  unusable.usable = false;
  Screen none{&unusable};
  // A display that is present but not usable makes the mode fail, whereas with no display at all
  // the same mode is accepted.
  EXPECT_FALSE(none.SetVideoMode(18));
  EXPECT_FALSE(none.SetVideoMode(6));
  none.Present();
  EXPECT_EQ(unusable.entered + unusable.presented, 0);

  FakeDisplay display;
  Screen s{&display};
  EXPECT_TRUE(s.SetVideoMode(18));
  EXPECT_EQ(display.entered, 1);
  s.Present();
  EXPECT_EQ(display.presented, 1);
  EXPECT_TRUE(s.SetVideoMode(-1));
  EXPECT_EQ(display.left, 1);
  s.Present();  // back in the mode found at start: nothing to show
  EXPECT_EQ(display.presented, 1);
}

}  // namespace
}  // namespace trv

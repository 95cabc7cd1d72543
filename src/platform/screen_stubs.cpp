// Placeholder bodies, replaced as the subsystem is built.
#include "platform/screen.h"

namespace trv {

// Only stores the pointer; none of the bodies below reads it.
Screen::Screen(Display* display) : display_(display) {}
// False for every mode, so a caller that checks the result sees each one refused.
bool Screen::SetVideoMode(int mode) { return false; }
// A value-initialized VideoConfig, the same on every call.
VideoConfig Screen::GetVideoConfig() const { return {}; }
void Screen::SetClipRegion(int x1, int y1, int x2, int y2) { }
void Screen::ClearScreen() { }
void Screen::SetTextWindow(int top, int left, int bottom, int right) { }
void Screen::ScrollTextWindow(int lines) { }
void Screen::SetTextPosition(int row, int column) { }
void Screen::SetTextColour(int colour) { }
void Screen::OutText(std::string_view text) { }
void Screen::SetColour(int colour) { }
void Screen::MoveTo(int x, int y) { }
void Screen::LineTo(int x, int y) { }
void Screen::Rectangle(bool filled, int x1, int y1, int x2, int y2) { }
void Screen::Arc(int x1, int y1, int x2, int y2, int xs, int ys, int xe, int ye) { }
void Screen::FloodFill(int x, int y, int boundary) { }
void Screen::SetPixel(int x, int y, int colour) { }
void Screen::DisplayCursor(bool on) { }
void Screen::Present() { }
// The empty braces give the character '\0' here, not a space, whatever the position.
char Screen::CharAt(int row, int column) const { return {}; }
int Screen::ColourAt(int row, int column) const { return {}; }
// An empty string even for a positive length, so callers must not index into it by the length they
// asked for.
std::string Screen::TextAt(int row, int column, int length) const { return {}; }
std::string Screen::RowText(int row) const { return {}; }
// Gives 0 for every point, with no range check on x or y.
int Screen::PixelAt(int x, int y) const { return {}; }
void Screen::PutCell(int row, int column, char ch) { }
void Screen::Plot(int x, int y) { }

}  // namespace trv

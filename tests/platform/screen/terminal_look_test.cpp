// How marks, emphasis and the cursor are shown, decided from the terminfo
// entries of this machine's database.
#include <gtest/gtest.h>

#include "platform/screen/terminal_look.h"

namespace trv {
namespace {

TEST(TerminalLook, EachTerminalShowsMarksAndEmphasisWithAnAttributeItHas) {
  struct {
    const char* term;
    CellAttribute mark;
    CellAttribute emphasis;
    int shownCursor;
  } cases[] = {
      // Colours and underline in colour: the colours show the emphasis.
      {"xterm-256color", CellAttribute::Underline, CellAttribute::None, 2},
      // The Linux console forbids underline with colour (ncv): reverse.
      {"linux", CellAttribute::Reverse, CellAttribute::None, 2},
      // No colours: underline for marks, reverse for the emphasis; no
      // way to make the cursor very visible.
      {"vt100", CellAttribute::Underline, CellAttribute::Reverse, 1},
      {"xterm-mono", CellAttribute::Underline, CellAttribute::Reverse, 1},
  };
  for (const auto& c : cases) {
    TerminalCapabilities caps;
    ASSERT_TRUE(CapabilitiesOfTerminalType(c.term, caps)) << c.term << " is not in terminfo";
    const TerminalLook look = LookFor(caps);
    EXPECT_EQ(look.mark, c.mark) << c.term;
    EXPECT_EQ(look.emphasis, c.emphasis) << c.term;
    EXPECT_EQ(look.shownCursor, c.shownCursor) << c.term;
  }
}

// Where the first choices are missing or forbidden, the next one the
// terminal has is taken; with none at all, nothing is pretended.
TEST(TerminalLook, FallsBackInOrderOfWhatTheTerminalHas) {
  TerminalCapabilities caps;
  caps.colours = 8;
  caps.noColourVideo = 2 | 4;  // no underline, no reverse with colour
  caps.underline = caps.reverse = caps.standout = caps.bold = true;
  EXPECT_EQ(LookFor(caps).mark, CellAttribute::Standout);

  TerminalCapabilities mono;
  mono.bold = true;
  EXPECT_EQ(LookFor(mono).mark, CellAttribute::Bold);
  EXPECT_EQ(LookFor(mono).emphasis, CellAttribute::Bold);

  const TerminalCapabilities bare;
  EXPECT_EQ(LookFor(bare).mark, CellAttribute::None);
  EXPECT_EQ(LookFor(bare).emphasis, CellAttribute::None);
}

TEST(TerminalLook, UnknownTerminalTypeIsReported) {
  TerminalCapabilities caps;
  EXPECT_FALSE(CapabilitiesOfTerminalType("no-such-terminal-type", caps));
}

}  // namespace
}  // namespace trv

/*
 * Drives the terminal screen by key presses and checks what leaves the port, what the settings
 * record and what stands on the screen. A typed command and a choice from the baud or parity panel
 * end the same way: Enter sends a line, and the line stands at the typing cursor. Start has to
 * come first in a test, since it sets the speed, parity and address that the expected values
 * depend on. An open choice keeps typed characters and macro keys out until Enter sends it or
 * Alt+K leaves the screen.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "terminal/terminal_fixture.h"
#include "support/stored_settings.h"

namespace trv {
namespace {

class TerminalKeys : public ::testing::Test, public testing::TerminalFixture {};

// Panel rows are not in index order: 19200 is index 6 but stands on row 4, and 9600, index 0,
// follows on row 5. Down from 19200 therefore moves one row and records 0.
TEST_F(TerminalKeys, BaudChoiceDownFrom19200SendsTheRateAndRecordsIt) {
  Start(/*baudIndex=*/6);
  Press(scan::AltB);
  EXPECT_TRUE(c.terminal.BaudChoiceOpen());
  EXPECT_TRUE(c.core.EditActive());
  Press(scan::Down);
  EXPECT_EQ(PanelAt(4, 68), ' ');
  EXPECT_EQ(PanelAt(5, 68), 'X');
  Enter();
  EXPECT_EQ(LastSent(), "<1/BR_9600\r");
  EXPECT_EQ(c.settings.BaudIndex(), 0);
  EXPECT_FALSE(c.terminal.BaudChoiceOpen());
  EXPECT_FALSE(c.core.EditActive());
  EXPECT_EQ(c.core.ReplyScreenId(), kTerminalScreen);
  // The line stands where the typing cursor was, the cursor on the next row.
  EXPECT_EQ(PanelText(1, 4, 10), "<1/BR_9600");
  EXPECT_EQ(rig.screen.CursorScreenRow(), 4);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 5);
}

// Even, odd and none stand on rows 12 to 14 as indices 0 to 2, so Up from 12 goes round to 14. The
// two-digit address shows that the command carries the configured address in full.
TEST_F(TerminalKeys, ParityChoiceUpFromEvenGoesRoundToNone) {
  Start(/*baudIndex=*/0, /*parityIndex=*/0, /*redundant=*/true, /*address=*/12);
  Press(scan::AltP);
  Press(scan::Up);
  EXPECT_EQ(PanelAt(12, 65), ' ');
  EXPECT_EQ(PanelAt(14, 65), 'X');
  Enter();
  EXPECT_EQ(LastSent(), "<12/PS_NO\r");
  EXPECT_EQ(c.settings.ParityIndex(), 2);
  EXPECT_FALSE(c.core.EditActive());
}

TEST_F(TerminalKeys, ChoiceMarksGoRoundInBothDirections) {
  Start(/*baudIndex=*/5, /*parityIndex=*/0);
  Press(scan::AltB);  // 300 at row 10
  Press(scan::Down);
  EXPECT_EQ(PanelAt(4, 68), 'X');
  Press(scan::Up);
  EXPECT_EQ(PanelAt(10, 68), 'X');
  Press(scan::Up);
  EXPECT_EQ(PanelAt(9, 68), 'X');
  Enter();
  EXPECT_EQ(LastSent(), "<1/BR_600\r");
  EXPECT_EQ(c.settings.BaudIndex(), 4);

  Press(scan::AltP);
  // Three steps down make a full round back to even, and Enter still sends the command although
  // the parity ends as it began.
  const int downRows[] = {13, 14, 12};
  for (int row : downRows) {
    Press(scan::Down);
    EXPECT_EQ(PanelAt(row, 65), 'X') << row;
  }
  Enter();
  EXPECT_EQ(LastSent(), "<1/PS_EV\r");
}

TEST_F(TerminalKeys, TypedParityCommandsSetTheParityByTheirFifthCharacter) {
  const struct { const char* typed; int parityAfter; } cases[] = {
      {"<1/ps_od", 1}, {"<1/PS_NO", 2}, {"<1/PS_EV", 0},
      {"<1/PS_XY", 0},   // unknown code: left as it was
      {"<1PS_OD", 0},    // no "/": not a parity command
      {"<1/BR_9600", 0},
  };
  Start(/*baudIndex=*/0, /*parityIndex=*/0);
  // The cases share one console, so their order matters: odd, none and even are recorded in turn,
  // and the later lines must leave the 0 set by the third. A line that sets no parity is still
  // sent, in upper case.
  for (const auto& k : cases) {
    Type(k.typed);
    Enter();
    std::string expected = k.typed;
    for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(LastSent(), expected + "\r") << k.typed;
    EXPECT_EQ(c.settings.ParityIndex(), k.parityAfter) << k.typed;
  }
}

TEST_F(TerminalKeys, EnterAgainResendsWithOneMoreReturnUntilTheLineIsFull) {
  Start();
  Type("<1/ET_");
  Enter();
  EXPECT_EQ(LastSent(), "<1/ET_\r");
  Enter();
  EXPECT_EQ(LastSent(), "<1/ET_\r\r");
  // Fifty-three of these fill the line: 6 characters and 2 returns make 8, and 61 is the limit.
  // The other seventeen find it full and send it again unchanged.
  for (int i = 0; i < 70; ++i) Enter();
  // The 62-byte line holds 61 characters; the line still goes out whole.
  EXPECT_EQ(LastSent(), "<1/ET_" + std::string(55, '\r'));
  EXPECT_EQ(c.terminal.TerminalLine().size(), 61u);
  // The next typed character starts a new line.
  Type("x");
  Enter();
  EXPECT_EQ(LastSent(), "X\r");
}

TEST_F(TerminalKeys, KeysBeyondSixtyCharactersAreIgnored) {
  Start();
  // Typing stops at 60, one short of the 61 characters the line can hold, which leaves room for
  // the return that Enter adds.
  const std::string typed(65, 'a');
  Type(typed);
  EXPECT_EQ(c.terminal.TerminalLinePointer(), 60u);
  Enter();
  EXPECT_EQ(LastSent(), std::string(60, 'A') + "\r");
}

TEST_F(TerminalKeys, BackspaceErasesOnScreenAndFromTheSentLine) {
  Start();
  Type("abc\b");
  EXPECT_EQ(PanelText(1, 4, 3), "AB ");
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 7);  // on the erased cell
  Type("\b\b\b");  // the third one finds the line's start
  EXPECT_EQ(PanelText(1, 1, 6), "      ");
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 5);
  // An erased character must leave the line as well as the screen, or DE would go out.
  Type("d\b");
  Type("e");
  Enter();
  EXPECT_EQ(LastSent(), "E\r");
}

TEST_F(TerminalKeys, TypingWrapsInsideTheEchoWindowAndBackspaceFollowsIt) {
  Start();
  // Columns 4 to 49 of the 49-column window take 46 characters.
  Type(std::string(46, 'a') + "bc");
  EXPECT_EQ(PanelAt(1, 49), 'A');
  EXPECT_EQ(PanelText(2, 1, 2), "BC");
  // The three take C, B and then the A in column 49 of the row above, so backspace steps back over
  // the wrap; 45 of the 48 characters remain.
  Type("\b\b\b");
  EXPECT_EQ(PanelAt(1, 49), ' ');
  EXPECT_EQ(PanelText(2, 1, 2), "  ");
  EXPECT_EQ(PanelAt(1, 48), 'A');
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(PanelAt(row, 50), ' ') << row;  // panel column untouched
  Enter();
  EXPECT_EQ(LastSent(), std::string(45, 'A') + "\r");
}

TEST_F(TerminalKeys, SentLinesScrollTheEchoWindowPastRowTwenty) {
  Start();
  for (int i = 0; i < 25; ++i) {
    Type("L" + std::to_string(i));
    Enter();
  }
  EXPECT_EQ(rig.screen.GetTextPosition().row, 21);
  EXPECT_EQ(rig.screen.GetTextPosition().column, 4);
  EXPECT_EQ(PanelText(20, 4, 3), "L24");
  EXPECT_EQ(PanelText(19, 4, 3), "L23");
  EXPECT_EQ(PanelText(21, 1, 10), std::string(10, ' '));
  // The panel does not scroll with the echo window.
  EXPECT_EQ(PanelText(4, 56, 20), "Baud Rate  (X) 19200");
}

TEST_F(TerminalKeys, ReplyTimeOutFollowsTheLineSpeed) {
  const struct { int baudIndex; uint32_t ticks; } cases[] = {
      {0, 73}, {3, 73}, {4, 91}, {5, 91}, {6, 73},
  };
  Start();
  for (const auto& k : cases) {
    // The index is written straight into the settings, so no command to change the speed goes out
    // before the line under test.
    testing::EditSettings(c.settings, [&](StoredSettings& s) { s.baudIndex = static_cast<uint8_t>(k.baudIndex); });
    for (char ch : std::string_view("<1/ET_")) c.terminal.TypeIntoLine(ch);
    c.input.TransmitTerminalLine();
    EXPECT_EQ(c.link.ReplyTimeoutTicks, k.ticks) << k.baudIndex;
    EXPECT_TRUE(c.link.RequestOutstanding());
  }
}

TEST_F(TerminalKeys, UnansweredLineTimesOutWithoutTouchingTheScreen) {
  Start();
  Type("<1/ET_");
  Enter();
  const std::string before = rig.screen.RowText(4);
  EXPECT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 10.0));
  EXPECT_EQ(rig.screen.RowText(4), before);
  EXPECT_EQ(c.link.ReplyTimer, 0);
}

TEST_F(TerminalKeys, ASecondChoiceKeyWhileOneIsOpenIsIgnored) {
  Start(/*baudIndex=*/6, /*parityIndex=*/1);
  Type("ab");
  Press(scan::AltP);
  Press(scan::AltB);
  EXPECT_FALSE(c.terminal.BaudChoiceOpen());
  Press(scan::Down);
  Enter();
  // The AB typed before the choice stays on the screen but is not part of the command sent.
  EXPECT_EQ(LastSent(), "<1/PS_NO\r");
  EXPECT_EQ(c.settings.BaudIndex(), 6);
  // Back at the typing cursor, after the "AB" typed before.
  EXPECT_EQ(PanelText(1, 4, 10), "AB<1/PS_NO");

  Press(scan::AltB);
  Press(scan::AltP);
  EXPECT_FALSE(c.terminal.ParityChoiceOpen());
  Press(scan::Up);
  Enter();
  EXPECT_EQ(LastSent(), "<1/BR_300\r");
}

TEST_F(TerminalKeys, KeysTypedWhileAChoiceIsOpenLeaveThePanelAlone) {
  Start(/*baudIndex=*/0);
  Press(scan::AltB);
  Type("zz\b");
  Press(scan::Alt1);  // a macro key neither
  EXPECT_EQ(PanelText(5, 56, 19), "           (X) 9600");
  Press(scan::Down);
  EXPECT_EQ(PanelText(6, 56, 19), "           (X) 4800");
  EXPECT_EQ(PanelText(5, 56, 19), "           ( ) 9600");
  Enter();
  EXPECT_EQ(LastSent(), "<1/BR_4800\r");
}

TEST_F(TerminalKeys, UpAndDownWithoutAChoiceDoNothing) {
  Start();
  const TextPosition pos = rig.screen.GetTextPosition();
  Press(scan::Up);
  Press(scan::Down);
  EXPECT_EQ(rig.screen.GetTextPosition().row, pos.row);
  EXPECT_EQ(PanelText(4, 56, 20), "Baud Rate  (X) 19200");
  EXPECT_TRUE(rig.serial.sent.empty());
}

TEST_F(TerminalKeys, KeyDefinitionsEnteredWithAChoiceOpenCanBeLeft) {
  Start();
  Press(scan::AltB);
  // Alt+X is ignored while an entry is open, so Alt+K has to end the choice's entry, or the macro
  // screen could not be left.
  Press(scan::AltK);
  EXPECT_EQ(c.core.ScreenId(), kMacroScreen);
  EXPECT_FALSE(c.core.EditActive());
  Press(scan::AltX);
  EXPECT_EQ(c.core.ScreenId(), kTerminalScreen);
  Press(scan::F7);
  EXPECT_TRUE(c.core.ExitRequested());
}

}  // namespace
}  // namespace trv

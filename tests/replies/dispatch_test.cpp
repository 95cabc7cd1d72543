#include <string>

#include "replies/reply_fixture.h"

namespace trv::testing {
namespace {

class Dispatch : public ReplyTest {};

TEST_F(Dispatch, RequestWithoutRouteOnlyEndsTheBranch) {
  Receive(13, kUnitA, Reply("PACOS_", "00000000190550"));
  EXPECT_FALSE(c.core.KeyboardHeld());
  EXPECT_TRUE(c.link.CommandFrame().empty());
  EXPECT_EQ(Status(kUnitA, 0), "XXXX.XXX");
}

TEST_F(Dispatch, StatusReplyIsDecodedAndTheColumnRedrawn) {
  Receive(6, kUnitA, Reply("PACOS_", "00000000190550"));
  EXPECT_EQ(StatusDrawn(kUnitA, 0), 1);
  EXPECT_EQ(rig.Text(7, 35, 8), "5845.000");
}

TEST_F(Dispatch, ErrorReplyIsStillFollowedByTheRedraw) {
  Receive(6, kUnitA, Reply("PACOS_", "00000000190550"));
  rig.screen.SetTextPosition(7, 35);
  rig.screen.OutText("????????");
  c.screens.Status(kUnitA, 0).drawn = 0;
  Receive(6, kUnitA, Reply("PACOS_", "?"));
  EXPECT_EQ(rig.Text(7, 35, 8), "5845.000");
  EXPECT_FALSE(c.core.KeyboardHeld());
}

TEST_F(Dispatch, OpenEntryTakesTheReplyAsAnAcknowledgement) {
  c.core.ChangeScreen(kStatusScreen);
  c.core.OpenEntry();
  c.core.HoldKeys();
  c.link.NotePollAnswered(3);
  c.replies.DispatchReply(Reply("PACMS_", "C8C8C8C8"));
  EXPECT_EQ(Status(kSwitchUnit, 6), "XX.X");  // not decoded as a poll reply
  EXPECT_TRUE(c.core.KeyboardHeld());
  EXPECT_TRUE(c.link.CommandFrame().empty());
}

class TerminalReplies : public ReplyTest {
 protected:
  void SetUp() override {
    rig.StartAsIfConfigured(true, 1, 0, 0);
    ShowScreen(c, kTerminalScreen);
  }
  void Echo(std::string_view reply) {
    c.replies.DispatchReply(reply);
  }
  // The panel's mark column for the baud rates (screen column 69) by row.
  std::string BaudMarks() {
    std::string marks;
    for (int row = 6; row <= 12; ++row) marks += rig.Text(row, 69, 1);
    return marks;
  }
};

TEST_F(TerminalReplies, BaudRateRepliesRetuneThePort) {
  struct Case { const char* payload; int baudIndex; uint32_t speed; const char* marks; };
  const Case cases[] = {
      {"19200", 6, 19200, "X      "}, {"1200", 3, 1200, "    X  "}, {"300", 5, 300, "      X"},
      {"9600", 0, 9600, " X     "},
      // Not a listed speed: the port and the setting stay, the panel is redrawn.
      {"5555", 0, 9600, " X     "},
  };
  for (const Case& k : cases) {
    Echo(std::string(">1/BR_") + k.payload + "\r\n]");
    EXPECT_EQ(c.settings.BaudIndex(), k.baudIndex) << k.payload;
    EXPECT_EQ(c.settings.BaudText().str(), BaudTextOf(k.baudIndex)) << k.payload;
    EXPECT_EQ(rig.serial.line.speed, k.speed) << k.payload;
    EXPECT_EQ(BaudMarks(), k.marks) << k.payload;
  }
}

TEST_F(TerminalReplies, ParityReplySetsTheWholeLine) {
  Echo(">1/BR_2400\r\n]");
  Echo(">1/PS_NO\r\n]");
  EXPECT_EQ(c.settings.ParityIndex(), 2);
  const LineSettings expected{2400, kParityNone, 8, 2};
  EXPECT_EQ(rig.serial.line, expected);
  EXPECT_EQ(rig.Text(16, 66, 1), "X");  // "( ) None 8Bit"
  EXPECT_EQ(rig.Text(14, 66, 1), " ");

  // Both marks in one reply: a baud-rate reply only.
  Echo(">1/BR_9600 PS_ODD\r\n]");
  EXPECT_EQ(c.settings.ParityIndex(), 2);
  EXPECT_EQ(rig.serial.line.speed, 9600u);
}

TEST_F(TerminalReplies, EchoKeepsTheTypingPositionAndStartsLinesAtColumnFour) {
  Echo(">1/BR_19200\r\n]");
  // Echo window rows 3.., columns 2..: window (1, 4) is screen (3, 5).
  EXPECT_EQ(rig.Text(3, 5, 11), ">1/BR_19200");
  EXPECT_EQ(rig.Text(5, 5, 1), "]");  // the line feed made an empty line
}

TEST_F(TerminalReplies, ReplyWithoutStartMarkGetsOne) {
  Echo("x1/LM_LK\r\n]");
  EXPECT_EQ(rig.Text(3, 5, 8), ">1/LM_LK");
}

TEST_F(TerminalReplies, LineEndOnRowTwentyOneScrollsTheEchoWindow) {
  rig.screen.SetTextPosition(21, 4);
  Echo(">a\rcd]");
  // Window row 21 is screen row 23.
  EXPECT_EQ(rig.Text(22, 5, 2), ">a");
  EXPECT_EQ(rig.Text(23, 5, 3), "cd]");
  EXPECT_EQ(rig.screen.GetTextPosition().row, 21);
  // The panel beyond column 50 does not move.
  EXPECT_EQ(rig.Text(6, 57, 9), "Baud Rate");
}

}  // namespace
}  // namespace trv::testing

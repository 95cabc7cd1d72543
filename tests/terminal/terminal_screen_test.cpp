#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/system_log/system_log.h"
#include "support/files.h"
#include "terminal/terminal_fixture.h"
#include "support/stored_settings.h"

namespace trv {
namespace {

class TerminalScreen : public ::testing::Test, public testing::TerminalFixture {};

TEST_F(TerminalScreen, TextsStandAtTheirRowsAndColumns) {
  Start(/*baudIndex=*/6, /*parityIndex=*/2);
  // Screen rows and columns; the panel's are its window's plus 2 and 1.
  const struct { int row, column; const char* text; } texts[] = {
      {1, 20, "REDUNDANT CONFIGURATION - TERMINAL MODE"},
      {3, 60, "Communication"},
      {4, 58, "Parameter Control"},
      {6, 57, "Baud Rate  (X) 19200"},
      {7, 57, "           ( ) 9600"},
      {12, 57, "           ( ) 300"},
      {14, 57, "Parity  ( ) Even"},
      {15, 57, "        ( ) Odd"},
      {16, 57, "        (X) None 8Bit"},
      {18, 54, "<Alt>B - change baud rate"},
      {19, 54, "<Alt>P - change parity"},
      {20, 54, "<Alt>K - Key defs./macros"},
      {22, 54, "Then use Up/Down arrows"},
      {23, 57, "to make selection"},
  };
  for (const auto& t : texts) {
    const std::string want = t.text;
    EXPECT_EQ(rig.Text(t.row, t.column, static_cast<int>(want.size())), want) << t.row;
  }
  EXPECT_EQ(c.core.ScreenId(), kTerminalScreen);
  // Typing starts at column 4 of the echo window's first row.
  EXPECT_EQ(rig.screen.CursorScreenRow(), 3);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 5);
  const TextWindow w = rig.screen.GetTextWindow();
  EXPECT_EQ(w.top, 3);
  EXPECT_EQ(w.left, 2);
  EXPECT_EQ(w.bottom, 23);
  EXPECT_EQ(w.right, 50);
}

TEST_F(TerminalScreen, SingleConfigurationTitle) {
  Start(/*baudIndex=*/0, /*parityIndex=*/0, /*redundant=*/false);
  EXPECT_EQ(rig.Text(1, 18, 44), "SINGLE MXU-740 CONFIGURATION - TERMINAL MODE");
}

TEST_F(TerminalScreen, PanelIsAClearedAreaWithAFrameColouredBorder) {
  Start();
  const int frame = c.colours.FrameColour;
  ASSERT_NE(frame, 0);
  const struct { int x, y, colour; } pixels[] = {
      {0, 100, frame},     {4, 100, frame},      // the two outer outlines
      {413, 100, frame},   {632, 100, frame},    // the border, left and right
      {418, 100, 0},       {627, 380, 0},        // the inner area's corners
      {500, 29, 0},        {500, 27, frame},
      {500, 71, frame},    {500, 264, frame},    // the two bars
      {500, 68, 0},        {500, 267, 0},
  };
  for (const auto& p : pixels) EXPECT_EQ(rig.screen.PixelAt(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(TerminalScreen, MarksAreRedrawnWithoutMovingTheCursorOrWindow) {
  Start(/*baudIndex=*/6, /*parityIndex=*/0);
  Type("ab");
  const int row = rig.screen.CursorScreenRow(), column = rig.screen.CursorScreenColumn();
  c.terminal.ClearBaudMarks();
  testing::EditSettings(c.settings, [](StoredSettings& s) { s.baudIndex = 3; });
  c.terminal.DrawBaudMark();
  c.terminal.ClearParityMarks();
  testing::EditSettings(c.settings, [](StoredSettings& s) { s.parityIndex = 7; });  // outside 0..2: no mark
  c.terminal.DrawParityMark();
  EXPECT_EQ(PanelText(4, 56, 20), "Baud Rate  ( ) 19200");
  EXPECT_EQ(PanelText(8, 56, 19), "           (X) 1200");
  for (int r = 12; r <= 14; ++r) EXPECT_EQ(PanelAt(r, 65), ' ');
  EXPECT_EQ(rig.screen.CursorScreenRow(), row);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), column);
  EXPECT_EQ(rig.screen.GetTextWindow().right, 50);
  Type("c");
  EXPECT_EQ(PanelText(1, 4, 3), "ABC");
}

TEST_F(TerminalScreen, BaudReplyRetunesThePortAndMovesTheMarkNotTheCursor) {
  Start(/*baudIndex=*/6);
  Type("<1/br_9600");
  Enter();  // the typing cursor goes to row 2, column 4
  rig.serial.InjectReceived(">1/BR_9600\r\n]");
  ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 2.0));
  EXPECT_EQ(c.settings.BaudIndex(), 0);
  EXPECT_EQ(rig.serial.line.speed, 9600u);
  EXPECT_EQ(PanelText(4, 56, 20), "Baud Rate  ( ) 19200");
  EXPECT_EQ(PanelText(5, 56, 19), "           (X) 9600");
  // The reply is echoed from where the typing cursor stood.
  EXPECT_EQ(PanelText(2, 4, 10), ">1/BR_9600");
  EXPECT_EQ(PanelText(4, 4, 1), "]");
  EXPECT_EQ(rig.screen.CursorScreenRow(), 4 + 2);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 5 + 1);
}

// The operator leaves terminal mode before the equipment's acknowledgement
// of a speed change is in: the equipment has moved, so the PC must too.
TEST_F(TerminalScreen, BaudReplyArrivingAfterLeavingTerminalModeStillRetunesThePort) {
  Start(/*baudIndex=*/6);
  Type("<1/br_4800");
  Enter();
  Press(scan::F1);
  ASSERT_EQ(c.core.ScreenId(), kStatusScreen);
  rig.serial.InjectReceived(">1/BR_4800\r\n]");
  rig.RunFor(0.2);
  EXPECT_EQ(c.settings.BaudIndex(), 1);
  EXPECT_EQ(rig.serial.line.speed, 4800u);
  EXPECT_EQ(rig.Text(1, 20, 39), "REDUNDANT CONFIGURATION - STATUS SCREEN");  // nothing echoed
  EXPECT_EQ(testing::ReadFile(rig.dir.path() / "trv_lk.ini"),
            "redundant_flag = 1\r\nuser_addr = 1\r\ncom_port = 0\r\nuser_br = 1\r\n"
            "user_ps = 0\r\ndisplay_type = 0\r\n");
}

TEST_F(TerminalScreen, ParityReplyIsStoredInTheSettingsFile) {
  Start(/*baudIndex=*/0, /*parityIndex=*/0);
  Type("<1/ps_o");
  Enter();
  rig.serial.InjectReceived(">1/PS_O\r\n]");
  ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 2.0));
  EXPECT_NE(testing::ReadFile(rig.dir.path() / "trv_lk.ini").find("user_ps = 1\r\n"),
            std::string::npos);
}

// The new line cannot be stored: monitoring goes on, the screen says so, the
// end tries again and, failing, reports it with exit status 1.
TEST_F(TerminalScreen, SettingsThatCannotBeStoredAreShownAndReportedAtTheEnd) {
  Start(/*baudIndex=*/6);
  rig.platform.failFileWritesAfterBytes = 0;
  Type("<1/br_4800");
  Enter();
  rig.serial.InjectReceived(">1/BR_4800\r\n]");
  rig.RunFor(0.5);
  EXPECT_EQ(rig.serial.line.speed, 4800u);
  EXPECT_EQ(rig.Text(30, 1, 50), "SETTINGS NOT SAVED (trv_lk.ini has the old line): ");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(c.core.ExitSequence(), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERROR: Cannot close TRV_LK70.INI: "), std::string::npos) << err;
}

TEST_F(TerminalScreen, EchoNewLineScrollsOnlyBeyondRowTwenty) {
  Start();
  Screen& s = rig.screen;
  s.SetTextPosition(20, 9);
  c.terminal.EchoNewLine();
  EXPECT_EQ(s.GetTextPosition().row, 21);
  EXPECT_EQ(s.GetTextPosition().column, 4);
  s.OutText("LAST");
  c.terminal.EchoNewLine();
  EXPECT_EQ(s.GetTextPosition().row, 21);
  EXPECT_EQ(s.GetTextPosition().column, 4);
  EXPECT_EQ(PanelText(20, 4, 4), "LAST");
  EXPECT_EQ(PanelText(21, 4, 4), "    ");
}

}  // namespace
}  // namespace trv

namespace trv {
namespace {

class TerminalSessionLog : public ::testing::Test, public testing::TerminalFixture {};

// Every line sent and every reply received in terminal mode, appended with
// a timestamp; received control bytes as the screen shows them.
TEST_F(TerminalSessionLog, SentLinesAndRepliesAreAppendedWithTheirTime) {
  const std::filesystem::path log = rig.dir.path() / "session.log";
  testing::WriteFile(log, "earlier session\n");
  rig.platform.terminalLog = log;
  rig.clock.startOfDay = {14, 7, 9, 0, 5, 3, 1996};
  Start();
  Type("<1/et_");
  Enter();
  rig.serial.InjectReceived(">1/ET_SWITCH\x01 316\r\nUNIT A = 740\r\n]");
  ASSERT_TRUE(rig.RunUntil([&] { return !c.link.RequestOutstanding(); }, 2.0));
  const std::string text = testing::ReadFile(log);
  const std::regex expected(
      "earlier session\n"
      "1996-03-05 14:07:[0-9]{2}\\.[0-9]{2}  TX  <1/ET_\n"
      "1996-03-05 14:07:[0-9]{2}\\.[0-9]{2}  RX  >1/ET_SWITCH\u263a 316\n"
      "1996-03-05 14:07:[0-9]{2}\\.[0-9]{2}  RX  UNIT A = 740\n"
      "1996-03-05 14:07:[0-9]{2}\\.[0-9]{2}  RX  \\]\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// A link is not followed and a FIFO nobody reads does not hold the line
// typed: the log is refused and terminal mode goes on.
TEST_F(TerminalSessionLog, ALinkOrAFifoIsRefusedAndTheLineStillGoesOut) {
  const std::filesystem::path target = rig.dir.path() / "elsewhere.log";
  testing::WriteFile(target, "not ours\n");
  const std::filesystem::path link = rig.dir.path() / "link.log";
  std::filesystem::create_symlink(target, link);
  const std::filesystem::path fifo = rig.dir.path() / "session.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& named : {link, fifo}) {
    SCOPED_TRACE(named.string());
    testing::Rig fresh;
    fresh.platform.terminalLog = named;
    fresh.StartAsIfConfigured(true, 1, 6, 0);
    fresh.keyboard.PressExtended(scan::F4);
    fresh.keyboard.Type("<1/et_\r");
    ASSERT_TRUE(fresh.RunUntil([&] { return fresh.keyboard.Pending() == 0; }, 5.0));
    ASSERT_FALSE(fresh.serial.sent.empty());
    EXPECT_EQ(fresh.serial.sent.back().bytes, "<1/ET_\r");
    EXPECT_NE(fresh.console->terminal.SessionLogRefusal().find(named.string()), std::string::npos);
  }
  EXPECT_EQ(testing::ReadFile(target), "not ours\n");
}

// A session log on a full disk: row 30 and the system log name the cause,
// terminal mode goes on, and the log takes up again, noting the gap.
TEST_F(TerminalSessionLog, AFullDiskIsToldAndTheLogTakesUpAgain) {
  const std::filesystem::path log = rig.dir.path() / "session.log";
  rig.platform.terminalLog = log;
  RecordingSystemLog systemLog;
  rig.platform.systemLog = &systemLog;
  Start();
  Type("<1/et_");
  Enter();
  ASSERT_TRUE(c.terminal.SessionLog().IsOpen());
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const int file = c.terminal.SessionLogForTest().SwapDescriptorForTest(full);
  for (const char* line : {"<1/br_", "<1/ps_"}) {
    Type(line);
    Enter();
  }
  EXPECT_EQ(LastSent(), "<1/PS_\r");
  const std::string notice = "SESSION LOG NOT WRITTEN (retried): No space left on device (ENOSPC)";
  EXPECT_EQ(rig.screen.TextAt(30, 1, static_cast<int>(notice.size())), notice);
  ASSERT_EQ(systemLog.entries.size(), 1u);
  EXPECT_EQ(systemLog.entries[0].line, "TRV_LK70_TERMLOG: " + log.string() +
                                           ": writes fail: No space left on device (ENOSPC); the log takes up "
                                           "again when they go through");

  close(c.terminal.SessionLogForTest().SwapDescriptorForTest(file));
  Type("<1/lm_");
  Enter();
  EXPECT_TRUE(rig.RunUntil([&] { return rig.screen.TextAt(30, 1, 79) == std::string(79, ' '); }, 1.0))
      << rig.screen.TextAt(30, 1, 79);
  ASSERT_EQ(systemLog.entries.size(), 2u);
  EXPECT_EQ(systemLog.entries[1].line, "TRV_LK70_TERMLOG: " + log.string() +
                                           ": written again; 2 writes were lost: No space left on device (ENOSPC)");
  const std::string text = testing::ReadFile(log);
  EXPECT_TRUE(std::regex_search(text, std::regex("  --  2 writes were lost: No space left on device \\(ENOSPC\\)\n"
                                                 "[-0-9 :.]+  TX  <1/LM_\n$")))
      << text;
}

TEST_F(TerminalSessionLog, NoLogWithoutAFileNamed) {
  Start();
  Type("<1/et_");
  Enter();
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(rig.dir.path())) (void)entry, ++files;
  EXPECT_EQ(files, 0);
}

}  // namespace
}  // namespace trv

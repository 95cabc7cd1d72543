/*
 * Runs the console's settings reader, its set-up dialogue and its answer line against real files
 * in a scratch folder, with a simulated keyboard and screen. The reader's tests write trv_lk.ini
 * first, call ReadSettings, then look at the settings, the list of problems, row 6 and the system
 * log. The dialogue test goes the other way, from typed answers through StartUp to the bytes on
 * disk, and then feeds that file to a second console. Typed keys are queued before the call that
 * reads them, because the calls run to their end on the test's own thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/startup_fixture.h"
#include "support/stored_settings.h"

namespace trv {
namespace {

using namespace std::string_literals;

// Tests that loop over several files build a Rig per case instead of using the fixture's, so
// settings, screen rows and log entries from one case can't satisfy the checks of the next.
class SettingsFile : public testing::StartUpFixture {};

// Each line by its key, as the dialogue writes them and as people do.
TEST_F(SettingsFile, ReaderTakesEachLineByItsKey) {
  struct Case {
    const char* name;
    // A std::string rather than a char pointer because one file holds a zero byte; the s suffix on
    // that literal keeps the bytes after it.
    std::string file;
    // baudIndex is a place in the console's own table, which isn't sorted by speed: 0 is 9600, 1
    // is 4800, 5 is 300 and 6 is 19200.
    int redundant, address, port, baudIndex;
    const char* baudText;
    int parity, display;
  } const kCases[] = {
      {"written by the dialogue",
       "redundant_flag = 1\r\nuser_addr = 10\r\ncom_port = 1\r\nuser_br = 6\r\nuser_ps = 2\r\ndisplay_type = 0\r\n",
       1, 10, 1, 6, "19200", 2, 0},
      {"bare line feeds, no line end at the last",
       "redundant_flag = 0\nuser_addr = 200\ncom_port = 3\nuser_br = 5\nuser_ps = 1\ndisplay_type = 1", 0, 200, 3,
       5, "300", 1, 1},
      {"any order, blanks or none around the =, tabs, capitals",
       "user_ps=1\r\n  DISPLAY_TYPE\t=\t0  \r\nuser_br =4\r\ncom_port= 2\r\nUser_Addr = 007\r\nredundant_flag=1\r\n",
       1, 7, 2, 4, "600", 1, 0},
      {"comments and blank lines",
       "\xEF\xBB\xBF# station 3, bay 2\r\n\r\nredundant_flag = 1\r\nuser_addr = 12   # the switch unit\r\n"
       "; the port\r\n   \r\ncom_port = 0\r\nuser_br = 0\r\nuser_ps = 0\r\ndisplay_type = 0\r\n",
       1, 12, 0, 0, "9600", 0, 0},
      // What a DOS editor or the station PC's own tools leave: CR LF and an
      // end-of-file byte, after which nothing is text.
      {"DOS end-of-file byte, and bytes after it",
       "redundant_flag = 0\r\nuser_addr = 44\r\ncom_port = 1\r\nuser_br = 1\r\nuser_ps = 1\r\n"
       "display_type = 0\r\n\x1A\x1A\x00junk = 3\r\n"s,
       0, 44, 1, 1, "4800", 1, 0},
      {"DOS end-of-file byte right after the last value",
       "redundant_flag = 1\r\nuser_addr = 2\r\ncom_port = 0\r\nuser_br = 0\r\nuser_ps = 0\r\ndisplay_type = 1\x1A",
       1, 2, 0, 0, "9600", 0, 1},
      // The PCs' reader stopped after six lines: a note below them is no
      // setting.
      {"a seventh line and more",
       "redundant_flag = 1\r\nuser_addr = 5\r\ncom_port = 0\r\nuser_br = 0\r\nuser_ps = 0\r\ndisplay_type = 0\r\n"
       "changed by J. on 12/03/96\r\nuser_addr = 9\r\n",
       1, 5, 0, 0, "9600", 0, 0},
  };
  for (const Case& k : kCases) {
    testing::Rig fresh;
    Settings& s = fresh.console->settings;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ReadSettings opens the file. Binary mode keeps the line ends and control bytes exactly as
    // the case gives them.
    std::ofstream(fresh.dir.path() / "trv_lk.ini", std::ios::binary) << k.file;
    fresh.console->core.ReadSettings();
    EXPECT_TRUE(s.SettingsLoaded()) << k.name;
    EXPECT_EQ(fresh.console->core.SettingsReadProblems(), std::vector<std::string>{}) << k.name;
    EXPECT_EQ(s.Redundant(), k.redundant) << k.name;
    EXPECT_EQ(s.UserAddress(), k.address) << k.name;
    EXPECT_EQ(s.LinkAddress(), k.address) << k.name;
    EXPECT_EQ(s.ComPortIndex(), k.port) << k.name;
    EXPECT_EQ(s.BaudIndex(), k.baudIndex) << k.name;
    EXPECT_EQ(s.BaudText(), k.baudText) << k.name;
    EXPECT_EQ(s.ParityIndex(), k.parity) << k.name;
    EXPECT_EQ(s.DisplayType(), k.display) << k.name;
  }
}

// A problem never stops the start: it is named (row 6, the system log) and
// the value is read as the PCs' reader read that line where that gives one
// the console can use, else it is the empty dialogue answer's.
TEST_F(SettingsFile, ProblemsAreNamedAndAValueIsUsed) {
  const std::string good[6] = {"redundant_flag = 1", "user_addr = 10", "com_port = 1",
                               "user_br = 6",        "user_ps = 2",    "display_type = 1"};
  auto with = [&](int line, const std::string& text) {
    std::string file;
    for (int i = 0; i < 6; ++i) file += (i == line ? text : good[i]) + "\r\n";
    return file;
  };
  // The order must match the got array below, which is indexed with these values.
  enum Field { kRedundant, kAddress, kPort, kBaud, kParity, kDisplay };
  const struct {
    std::string file;
    // Searched for as a part of a problem, so a case may give just the piece that matters to it.
    const char* message;
    Field field;
    // What is used instead depends on the field: com_port "12" gives 1, from its first digit,
    // while user_addr "12abc" gives 12, from its leading number. Where that yields nothing in
    // range, the default stands, as with com_port "9" giving 0 and user_addr "300" giving 1.
    int value;
  } kCases[] = {
      {with(2, "com_port = 9"), "trv_lk.ini line 3: com_port \"9\": must be 0 to 3 (COM1 to COM4); 0 is used", kPort, 0},
      {with(2, "com_port = 7"), "line 3: com_port \"7\"", kPort, 0},
      {with(2, "com_port = 12"), "line 3: com_port \"12\": must be 0 to 3 (COM1 to COM4); 1 is used", kPort, 1},
      {with(1, "user_addr = 0"), "trv_lk.ini line 2: user_addr \"0\": must be 1 to 255; 1 is used", kAddress, 1},
      {with(1, "user_addr = 300"), "line 2: user_addr \"300\": must be 1 to 255; 1 is used", kAddress, 1},
      {with(1, "user_addr = -3"), "line 2: user_addr \"-3\"", kAddress, 1},
      {with(1, "user_addr = 12abc"), "line 2: user_addr \"12abc\": must be 1 to 255; 12 is used", kAddress, 12},
      {with(1, "user_addr ="), "line 2: user_addr \"\"", kAddress, 1},
      {with(0, "redundant_flag = 2"), "line 1: redundant_flag \"2\": must be 0 or 1; 0 is used", kRedundant, 0},
      {with(3, "user_br = 9"), "line 4: user_br \"9\": must be 0 to 6; 0 is used", kBaud, 0},
      {with(3, "user_br = x"), "line 4: user_br \"x\"", kBaud, 0},
      {with(4, "user_ps = 5"), "line 5: user_ps \"5\": must be 0 to 2; 0 is used", kParity, 0},
      {with(4, "user_ps = 12"), "line 5: user_ps \"12\": must be 0 to 2; 1 is used", kParity, 1},
      {with(5, "display_type = 2"), "line 6: display_type \"2\": must be 0 or 1; 0 is used", kDisplay, 0},
      {with(2, "comport = 1"), "trv_lk.ini: no com_port line; 0 is used", kPort, 0},
      {with(2, "com_port 1"), "line 3: \"com_port 1\" is no \"key = value\" line", kPort, 0},
      {with(5, "user_addr = 5"), "line 6: user_addr given twice; the first is used", kAddress, 10},
      {"redundant_flag = 0\r\nuser_addr = 10\r\n", "trv_lk.ini: no user_br line; 0 is used", kBaud, 0},
      {"", "trv_lk.ini: no redundant_flag line; 1 is used", kRedundant, 1},
      {std::string("\x01\xfe\x00garbage", 10), "line 1: \"???garbage\" is no \"key = value\" line", kAddress, 1},
      {std::string(70000, '#'), "trv_lk.ini: no user_addr line; 1 is used", kAddress, 1},
  };
  for (const auto& k : kCases) {
    testing::Rig fresh;
    RecordingSystemLog log;
    fresh.platform.systemLog = &log;
    Settings& s = fresh.console->settings;
    std::ofstream(fresh.dir.path() / "trv_lk.ini", std::ios::binary) << k.file;
    fresh.console->core.ReadSettings();
    EXPECT_TRUE(s.SettingsLoaded()) << k.message;
    const std::vector<std::string>& problems = fresh.console->core.SettingsReadProblems();
    ASSERT_FALSE(problems.empty()) << k.message;
    // One file can raise several problems, so the expected one need not be first: the file with
    // just two lines lacks four keys, and its case looks for user_br.
    const auto named = std::find_if(problems.begin(), problems.end(), [&](const std::string& p) {
      return p.find(k.message) != std::string::npos;
    });
    ASSERT_NE(named, problems.end()) << k.message << " / " << problems.front();
    // Row 6 shows the first problem. Twenty characters take in the ten of "ERROR --  " and the
    // first ten of the problem's text.
    EXPECT_EQ(fresh.screen.RowText(6).substr(0, 20), ("ERROR --  " + problems.front()).substr(0, 20));
    // The log holds one entry per problem in the same order. This must be an ASSERT, since the
    // next line uses a position in problems as an index into the entries.
    ASSERT_EQ(log.entries.size(), problems.size()) << k.message;
    EXPECT_EQ(log.entries[static_cast<std::size_t>(named - problems.begin())].line, *named);
    const int got[] = {s.Redundant(), s.UserAddress(), s.ComPortIndex(),
                       s.BaudIndex(), s.ParityIndex(), s.DisplayType()};
    EXPECT_EQ(got[k.field], k.value) << k.message;
    // Every value the start goes on with is one the console can use.
    EXPECT_EQ(s.BaudText(), BaudTextOf(s.BaudIndex())) << k.message;
    EXPECT_TRUE(s.UserAddress() >= 1 && s.UserAddress() <= 255) << k.message;
  }
}

TEST_F(SettingsFile, MissingFileIsReportedAndChangesNothing) {
  // 17 differs from the default address 1, so the check below can tell settings left alone from
  // settings reset.
  testing::EditSettings(c.settings, [](StoredSettings& s) { s.userAddress = 17; });
  c.core.ReadSettings();
  EXPECT_FALSE(c.settings.SettingsLoaded());
  EXPECT_EQ(c.settings.UserAddress(), 17);
  EXPECT_EQ(rig.Text(6, 1, 38), "ERROR --  file: trv_lk.ini, not found!");
}

TEST_F(SettingsFile, DialogueReplacesTheFileWithoutLeavingATemporary) {
  WriteIni("old contents\r\n");
  const char* const answers[6] = {"2", "99", "COM3", "1200", "odd", "2"};
  DialogueAnswers(answers);
  int status = -1;
  ASSERT_TRUE(c.core.StartUp(status));
  EXPECT_EQ(ReadIni(),
            "redundant_flag = 0\r\nuser_addr = 99\r\ncom_port = 2\r\nuser_br = 3\r\nuser_ps = 1\r\n"
            "display_type = 1\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(rig.dir.path())) {
    const std::string name = entry.path().filename().string();
    // rfind from position 0 matches at the start of the name alone. A leftover such as
    // trv_lk.ini.tmp therefore fails, while other files in the folder are allowed.
    EXPECT_TRUE(name == "trv_lk.ini" || name.rfind("trv_lk.ini", 0) != 0) << name;
  }
  // What the dialogue wrote reads back as the same settings.
  testing::Rig again;
  // A second rig has none of the dialogue's values in memory, so what it reports must have come
  // from the file.
  std::filesystem::copy_file(IniPath(), again.dir.path() / "trv_lk.ini");
  again.console->core.ReadSettings();
  EXPECT_EQ(again.console->settings.UserAddress(), 99);
  EXPECT_EQ(again.console->settings.BaudText(), "1200");
  EXPECT_EQ(again.console->settings.ParityIndex(), 1);
  EXPECT_EQ(again.console->settings.DisplayType(), 1);
}

TEST_F(SettingsFile, AnswerLineEchoesAndEditsAndIsBounded) {
  rig.screen.SetTextPosition(5, 58);
  // The backspace takes back the x, so y lands in its cell and the answer goes on from "ny".
  rig.keyboard.Type("nx\by");
  rig.keyboard.PressExtended(scan::F3);  // not part of an answer
  // The literal is split because a hex escape runs on over hex digits: "\x01es" would take the e
  // as part of the number.
  rig.keyboard.Type(std::string("\x01") + "es\r");
  c.core.ReadAnswerLine();
  EXPECT_EQ(c.link.CommandFrame(), "nyes");
  EXPECT_EQ(rig.Text(5, 58, 5), "nyes ");

  // A line longer than the buffer keeps its beginning; the screen does not
  // scroll the questions away.
  rig.screen.SetTextPosition(1, 1);
  rig.screen.OutText("title");
  // From row 28, column 70, a screen of 30 rows by 80 has 11 + 80 + 80 = 171 cells left. Echoing
  // all 400 characters would run off the bottom and push the title out of row 1.
  rig.screen.SetTextPosition(28, 70);
  rig.keyboard.Type(std::string(400, 'z') + "\b\r");
  c.core.ReadAnswerLine();
  // An upper bound rather than an exact size, because the backspace typed after the overflow may
  // take one character off.
  EXPECT_LE(c.link.CommandFrame().size(), 147u);
  EXPECT_EQ(c.link.CommandFrame().view(), std::string(c.link.CommandFrame().size(), 'z'));
  EXPECT_EQ(rig.Text(1, 1, 5), "title");

  rig.screen.SetTextPosition(10, 1);
  rig.keyboard.Type(std::string(400, 'w') + "\r");
  c.core.ReadAnswerLine();
  EXPECT_EQ(c.link.CommandFrame().size(), 147u);
  // With room below, the full 147 characters are echoed: 80 fill row 10 and the other 67 wrap onto
  // row 11.
  EXPECT_EQ(rig.Text(11, 1, 67), std::string(67, 'w'));
}

}  // namespace
}  // namespace trv

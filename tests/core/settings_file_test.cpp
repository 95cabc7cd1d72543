/*
 * Checks how trv_lk.ini is read and written and how a typed answer is taken. The read tests put
 * bytes into a rig's folder, call ReadSettings and look at the SettingsLoaded flag, the setting
 * values and the error text together: a read applies a complete file or leaves the settings alone.
 * The write test runs the whole start-up dialogue and gives its file to a second console, so
 * writer and reader are held to one format. The tables build a new rig per case, because settings
 * would otherwise carry over.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/startup_fixture.h"

namespace trv {
namespace {

class SettingsFile : public testing::StartUpFixture {};

// Each line by its key, as the dialogue writes them and as people do.
TEST_F(SettingsFile, ReaderTakesEachLineByItsKey) {
  // baudText is derived: user_br is an index into the speeds 9600, 4800, 2400, 1200, 600, 300 and
  // 19200, so 5 must give "300" and 6 "19200".
  struct Case {
    const char* name;
    std::string file;
    int redundant, address, port, baudIndex;
    const char* baudText;
    int parity, display;
  } const kCases[] = {
      {"written by the dialogue",
       "redundant_flag = 1\r\nuser_addr = 10\r\ncom_port = 1\r\nuser_br = 6\r\nuser_ps = 2\r\ndisplay_type = 0\r\n",
       1, 10, 1, 6, "19200", 2, 0},
      {"bare line feeds, no line end at the last",
       "redundant_flag = 0\nuser_addr = 200\ncom_port = 3\nuser_br = 5\nuser_ps = 1\ndisplay_type = 1", 0, 200, 3, 5,
       "300", 1, 1},
      {"any order, blanks or none around the =, tabs, capitals",
       "user_ps=1\r\n  DISPLAY_TYPE\t=\t0  \r\nuser_br =4\r\ncom_port= 2\r\nUser_Addr = 007\r\nredundant_flag=1\r\n",
       1, 7, 2, 4, "600", 1, 0},
      {"comments and blank lines",
       "\xEF\xBB\xBF# station 3, bay 2\r\n\r\nredundant_flag = 1\r\nuser_addr = 12   # the switch unit\r\n"
       "; the port\r\n   \r\ncom_port = 0\r\nuser_br = 0\r\nuser_ps = 0\r\ndisplay_type = 0\r\n",
       1, 12, 0, 0, "9600", 0, 0},
  };
  for (const Case& k : kCases) {
    testing::Rig fresh;
    Settings& s = fresh.console->settings;
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before ReadSettings opens it. Binary mode keeps the line ends of the cases as written.
    std::ofstream(fresh.dir.path() / "trv_lk.ini", std::ios::binary) << k.file;
    fresh.console->core.ReadSettings();
    EXPECT_TRUE(s.SettingsLoaded) << k.name << ": " << fresh.console->core.SettingsReadProblem;
    EXPECT_EQ(s.Redundant, k.redundant) << k.name;
    EXPECT_EQ(s.UserAddress, k.address) << k.name;
    EXPECT_EQ(s.LinkAddress, k.address) << k.name;
    EXPECT_EQ(s.ComPortIndex, k.port) << k.name;
    EXPECT_EQ(s.BaudIndex, k.baudIndex) << k.name;
    EXPECT_EQ(s.BaudText, k.baudText) << k.name;
    EXPECT_EQ(s.ParityIndex, k.parity) << k.name;
    EXPECT_EQ(s.DisplayType, k.display) << k.name;
  }
}

// A file that cannot be read whole is not read at all: the message names
// the line (or what is missing), the settings keep their values and the
// caller treats it as a missing file.
TEST_F(SettingsFile, UnreadableFileIsNamedAndChangesNothing) {
  const std::string good[6] = {"redundant_flag = 1", "user_addr = 10", "com_port = 1",
                               "user_br = 6",        "user_ps = 2",    "display_type = 0"};
  auto with = [&](int line, const std::string& text) {
    std::string file;
    for (int i = 0; i < 6; ++i) file += (i == line ? text : good[i]) + "\r\n";
    return file;
  };
  // The message need only be a part of the problem text. The case with control bytes states its
  // length, 10, because the zero byte would otherwise end the string after two characters. 70000
  // characters exceed the limit of 64 * 1024 = 65536.
  const struct {
    std::string file;
    const char* message;
  } kCases[] = {
      {with(2, "com_port = 9"), "trv_lk.ini line 3: com_port \"9\": must be 0 to 3 (COM1 to COM4)"},
      {with(1, "user_addr = 0"), "trv_lk.ini line 2: user_addr \"0\": must be 1 to 255"},
      {with(1, "user_addr = 256"), "trv_lk.ini line 2: user_addr \"256\": must be 1 to 255"},
      {with(1, "user_addr = -3"), "line 2: user_addr \"-3\": must be 1 to 255"},
      {with(1, "user_addr = 12abc"), "line 2: user_addr \"12abc\": must be 1 to 255"},
      {with(1, "user_addr = 1 2"), "line 2: user_addr \"1 2\""},
      {with(1, "user_addr ="), "line 2: user_addr \"\": must be 1 to 255"},
      {with(0, "redundant_flag = 2"), "line 1: redundant_flag \"2\": must be 0 or 1"},
      {with(3, "user_br = 7"), "line 4: user_br \"7\": must be 0 to 6"},
      {with(4, "user_ps = 3"), "line 5: user_ps \"3\": must be 0 to 2"},
      {with(5, "display_type = 2"), "line 6: display_type \"2\": must be 0 or 1"},
      {with(2, "comport = 1"), "line 3: unknown setting \"comport\""},
      {with(2, "com_port 1"), "line 3: \"com_port 1\" is no \"key = value\" line"},
      {with(5, "user_addr = 5"), "line 6: user_addr given twice"},
      {"redundant_flag = 1\r\nuser_addr = 10\r\n", "trv_lk.ini: no com_port line"},
      {"", "trv_lk.ini: no redundant_flag line"},
      {std::string("\x01\xfe\x00garbage", 10), "line 1: \"???garbage\" is no \"key = value\" line"},
      {std::string(70000, '#'), "trv_lk.ini is larger than 64 KiB"},
  };
  for (const auto& k : kCases) {
    testing::Rig fresh;
    Settings& s = fresh.console->settings;
    s.UserAddress = 9;
    s.ComPortIndex = 2;
    s.BaudIndex = 2;
    s.BaudText = "2400";
    std::ofstream(fresh.dir.path() / "trv_lk.ini", std::ios::binary) << k.file;
    fresh.console->core.ReadSettings();
    EXPECT_FALSE(s.SettingsLoaded) << k.message;
    const std::string& problem = fresh.console->core.SettingsReadProblem;
    EXPECT_NE(problem.find(k.message), std::string::npos) << problem;
    // The row has 80 columns and "ERROR --  " takes 10, which leaves 70 for the problem.
    EXPECT_EQ(fresh.screen.RowText(6).substr(0, 10 + std::min<std::size_t>(problem.size(), 70)),
              ("ERROR --  " + problem).substr(0, 80))
        << problem;
    // The comparison above would accept a text cut at the right edge; this one demands that the
    // whole message fits.
    EXPECT_LE(problem.size() + 10, 80u) << problem;
    EXPECT_EQ(s.UserAddress, 9) << k.message;
    EXPECT_EQ(s.ComPortIndex, 2) << k.message;
    EXPECT_EQ(s.BaudText, "2400") << k.message;
  }
}

TEST_F(SettingsFile, MissingFileIsReportedAndChangesNothing) {
  c.settings.UserAddress = 17;
  c.core.ReadSettings();
  EXPECT_FALSE(c.settings.SettingsLoaded);
  EXPECT_EQ(c.settings.UserAddress, 17);
  EXPECT_EQ(rig.Text(6, 1, 38), "ERROR --  file: trv_lk.ini, not found!");
}

TEST_F(SettingsFile, DialogueReplacesTheFileWithoutLeavingATemporary) {
  WriteIni("old contents\r\n");
  // Typed after the "n" that DialogueAnswers sends first. In the file they become 0, 99, 2, 3, 1
  // and 1: COM3 has index 2, 1200 is speed 3 and odd is parity 1.
  const char* const answers[6] = {"2", "99", "COM3", "1200", "odd", "2"};
  DialogueAnswers(answers);
  int status = -1;
  ASSERT_TRUE(c.core.StartUp(status));
  EXPECT_EQ(ReadIni(),
            "redundant_flag = 0\r\nuser_addr = 99\r\ncom_port = 2\r\nuser_br = 3\r\nuser_ps = 1\r\n"
            "display_type = 1\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(rig.dir.path())) {
    const std::string name = entry.path().filename().string();
    // A leftover named trv_lk.ini plus a suffix fails here, while other data files may be present.
    EXPECT_TRUE(name == "trv_lk.ini" || name.rfind("trv_lk.ini", 0) != 0) << name;
  }
  // What the dialogue wrote reads back as the same settings.
  testing::Rig again;
  std::filesystem::copy_file(IniPath(), again.dir.path() / "trv_lk.ini");
  again.console->core.ReadSettings();
  EXPECT_EQ(again.console->settings.UserAddress, 99);
  EXPECT_EQ(again.console->settings.BaudText, "1200");
  EXPECT_EQ(again.console->settings.ParityIndex, 1);
  EXPECT_EQ(again.console->settings.DisplayType, 1);
}

TEST_F(SettingsFile, AnswerLineEchoesAndEditsAndIsBounded) {
  rig.screen.SetTextPosition(5, 58);
  rig.keyboard.Type("nx\by");
  rig.keyboard.PressExtended(scan::F3);  // not part of an answer
  // Split in two because a hex escape runs on over hex digits: joined, the e would become part of
  // the character code.
  rig.keyboard.Type(std::string("\x01") + "es\r");
  c.core.ReadAnswerLine();
  EXPECT_EQ(c.link.CommandFrame, "nyes");
  // The backspace took back the x, and the blank fifth cell shows that neither F3 nor the control
  // character was echoed.
  EXPECT_EQ(rig.Text(5, 58, 5), "nyes ");

  // A line longer than the buffer keeps its beginning; the screen does not
  // scroll the questions away.
  rig.screen.SetTextPosition(1, 1);
  rig.screen.OutText("title");
  // From here to the end of row 30 there are 11 + 80 + 80 = 171 cells, so echoing all 400
  // characters would scroll the title off row 1.
  rig.screen.SetTextPosition(28, 70);
  rig.keyboard.Type(std::string(400, 'z') + "\b\r");
  c.core.ReadAnswerLine();
  EXPECT_LE(c.link.CommandFrame.size(), 147u);
  EXPECT_EQ(c.link.CommandFrame.view(), std::string(c.link.CommandFrame.size(), 'z'));
  EXPECT_EQ(rig.Text(1, 1, 5), "title");

  rig.screen.SetTextPosition(10, 1);
  rig.keyboard.Type(std::string(400, 'w') + "\r");
  c.core.ReadAnswerLine();
  EXPECT_EQ(c.link.CommandFrame.size(), 147u);
  // 147 characters from column 1 fill the 80 cells of row 10 and 147 - 80 = 67 of row 11.
  EXPECT_EQ(rig.Text(11, 1, 67), std::string(67, 'w'));
}

}  // namespace
}  // namespace trv

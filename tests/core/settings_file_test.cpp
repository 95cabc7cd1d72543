#include <gtest/gtest.h>

#include <string>

#include "core/startup_fixture.h"

namespace trv {
namespace {

class SettingsFile : public testing::StartUpFixture {};

TEST_F(SettingsFile, ReaderTakesEachLineByItsPlace) {
  const std::string kLongLineFile = "redundant_flag = 1" + std::string(300, ' ') +
                                    "= 9\r\nuser_addr = 21\r\ncom_port = 0\r\nuser_br = 0\r\n"
                                    "user_ps = 0\r\ndisplay_type = 0\r\n";
  struct Case {
    const char* name;
    const char* file;
    int redundant, address, port, baudIndex;
    const char* baudText;
    int parity, display;
  } const kCases[] = {
      {"written by the dialogue",
       "redundant_flag = 1\r\nuser_addr = 10\r\ncom_port = 1\r\nuser_br = 6\r\nuser_ps = 2\r\ndisplay_type = 0\r\n",
       1, 10, 1, 6, "19200", 2, 0},
      {"bare line feeds",
       "redundant_flag = 0\nuser_addr = 200\ncom_port = 3\nuser_br = 5\nuser_ps = 1\ndisplay_type = 1\n",
       0, 200, 3, 5, "300", 1, 1},
      {"keys are not read, only places",
       "a = 1\r\nb = 77\r\nc = 2\r\nd = 4\r\ne = 0\r\nf = 0\r\n", 1, 77, 2, 4, "600", 0, 0},
      // Lines 2 and 4 without "=", and a speed index with no speed: the
      // settings keep the values they had.
      {"no values", "redundant_flag 1\r\nuser_addr 5\r\ncom_port\r\nuser_br 3\r\nuser_ps\r\nx\r\n",
       0, 9, 0, 2, "2400", 7, 0},
      {"speed index out of range",
       "redundant_flag = 1\r\nuser_addr = 9\r\ncom_port = 0\r\nuser_br = 17\r\nuser_ps = 2\r\ndisplay_type = 0\r\n",
       1, 9, 0, 2, "2400", 2, 0},
      {"short file", "redundant_flag = 1\r\nuser_addr = 33\r\n", 1, 33, 0, 2, "2400", 7, 0},
      // An over-long line counts as one line: the rest of it is skipped.
      {"long line", kLongLineFile.c_str(), 1, 21, 0, 0, "9600", 0, 0},
  };
  for (const Case& k : kCases) {
    testing::Rig fresh;
    Settings& s = fresh.console->settings;
    s.UserAddress = 9;
    s.BaudIndex = 2;
    s.BaudText = "2400";
    s.ParityIndex = 7;
    std::ofstream(fresh.dir.path() / "trv_lk.ini", std::ios::binary) << k.file;
    fresh.console->core.ReadSettings();
    EXPECT_TRUE(s.SettingsLoaded) << k.name;
    EXPECT_EQ(s.Redundant, k.redundant) << k.name;
    EXPECT_EQ(s.UserAddress, k.address) << k.name;
    EXPECT_EQ(s.ComPortIndex, k.port) << k.name;
    EXPECT_EQ(s.BaudIndex, k.baudIndex) << k.name;
    EXPECT_EQ(s.BaudText, k.baudText) << k.name;
    EXPECT_EQ(s.ParityIndex, k.parity) << k.name;
    EXPECT_EQ(s.DisplayType, k.display) << k.name;
  }
}

TEST_F(SettingsFile, ReaderNeverLeavesTheSpeedEmpty) {
  WriteIni("redundant_flag = 1\r\nuser_addr = 3\r\ncom_port = 0\r\nuser_br = x\r\n");
  c.core.ReadSettings();
  EXPECT_EQ(c.settings.BaudIndex, 0);
  EXPECT_EQ(c.settings.BaudText, "9600");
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
  const char* const answers[6] = {"2", "99", "COM3", "1200", "odd", "2"};
  DialogueAnswers(answers);
  int status = -1;
  ASSERT_TRUE(c.core.StartUp(status));
  EXPECT_EQ(ReadIni(),
            "redundant_flag = 0\r\nuser_addr = 99\r\ncom_port = 2\r\nuser_br = 3\r\nuser_ps = 1\r\n"
            "display_type = 1\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(rig.dir.path())) {
    const std::string name = entry.path().filename().string();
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
  rig.keyboard.Type(std::string("\x01") + "es\r");
  c.core.ReadAnswerLine();
  EXPECT_EQ(c.link.CommandFrame, "nyes");
  EXPECT_EQ(rig.Text(5, 58, 5), "nyes ");

  // A line longer than the buffer keeps its beginning; the screen does not
  // scroll the questions away.
  rig.screen.SetTextPosition(1, 1);
  rig.screen.OutText("title");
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
  EXPECT_EQ(rig.Text(11, 1, 67), std::string(67, 'w'));
}

}  // namespace
}  // namespace trv

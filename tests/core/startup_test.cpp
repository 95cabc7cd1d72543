#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "core/fatal_error.h"
#include "core/startup_fixture.h"
#include "support/stored_settings.h"

namespace trv {
namespace {

// Differs from the dialogue's defaults (1, 1, 0, 0, 0, 0) in all six values, so a test can tell a
// file that was used from one that was passed over.
constexpr const char* kStoredSingle =
    "redundant_flag = 0\r\nuser_addr = 42\r\ncom_port = 2\r\nuser_br = 1\r\nuser_ps = 1\r\ndisplay_type = 1\r\n";

class StartUpSequence : public testing::StartUpFixture {
 protected:
  void ExpectTextAt(int row, int column, const std::string& expected) {
    EXPECT_EQ(rig.Text(row, column, static_cast<int>(expected.size())), expected) << "row " << row;
  }
  void ExpectStoredSingle() {
    const Settings& s = c.settings;
    EXPECT_TRUE(s.SettingsLoaded());
    EXPECT_EQ(s.Redundant(), 0);
    EXPECT_EQ(s.UserAddress(), 42);
    EXPECT_EQ(s.ComPortIndex(), 2);
    EXPECT_EQ(s.BaudText(), "4800");
    EXPECT_EQ(s.ParityIndex(), 1);
    EXPECT_EQ(s.DisplayType(), 1);
    EXPECT_EQ(ReadIni(), kStoredSingle);  // the dialogue did not rewrite it
  }
};

TEST_F(StartUpSequence, UsesStoredSettingsForEnterAndEitherYes) {
  for (const char* answer : {"", "y", "Y", "yes please"}) {
    testing::Rig fresh;
    std::ofstream(fresh.dir.path() / "trv_lk.ini", std::ios::binary) << kStoredSingle;
    fresh.keyboard.Type(std::string(answer) + "\r");
    int status = -1;
    ASSERT_TRUE(fresh.console->core.StartUp(status)) << answer;
    const Settings& s = fresh.console->settings;
    EXPECT_TRUE(s.SettingsLoaded()) << answer;
    EXPECT_EQ(s.UserAddress(), 42) << answer;
    EXPECT_EQ(fresh.keyboard.Pending(), 0u);
    // The port is open at the stored speed and parity, 7 data bits.
    EXPECT_TRUE(fresh.serial.open);
    EXPECT_EQ(fresh.serial.line, (LineSettings{4800, kParityOdd, 7, 2})) << answer;
  }
}

TEST_F(StartUpSequence, EnterWithoutAFileRunsTheDialogue) {
  Answer({"", "", "", "", "", "", ""});
  rig.keyboard.Type(" ");
  ASSERT_TRUE(Launch());
  EXPECT_EQ(ReadIni(),
            "redundant_flag = 1\r\nuser_addr = 1\r\ncom_port = 0\r\nuser_br = 0\r\nuser_ps = 0\r\n"
            "display_type = 0\r\n");
  EXPECT_EQ(c.settings.BaudText(), "9600");
  EXPECT_EQ(rig.keyboard.Pending(), 0u);
}

TEST_F(StartUpSequence, AnyOtherAnswerRunsTheDialogueEvenWithAFile) {
  WriteIni(kStoredSingle);
  // All six results differ from kStoredSingle, so no stored value can pass for an answer.
  const char* const answers[6] = {"1", "10", "COM2", "19200", "NONE", ""};
  DialogueAnswers(answers);
  ASSERT_TRUE(Launch());
  EXPECT_EQ(ReadIni(),
            "redundant_flag = 1\r\nuser_addr = 10\r\ncom_port = 1\r\nuser_br = 6\r\nuser_ps = 2\r\n"
            "display_type = 0\r\n");
  // No parity goes with 8 data bits, where even and odd go with 7.
  EXPECT_EQ(rig.serial.line, (LineSettings{19200, kParityNone, 8, 2}));
}

TEST_F(StartUpSequence, NoAnswerFor15SecondsUsesStoredSettings) {
  WriteIni(kStoredSingle);
  ASSERT_TRUE(Launch());
  ExpectStoredSingle();
  // 15 s of question, then the banner for a moment only (after up to 1 s to
  // the start of a second): nobody is there to read it, and a station that
  // restarts on its own polls within 20 s.
  EXPECT_GE(Seconds(), 15.5);
  EXPECT_LE(Seconds(), 17.5);
}

TEST_F(StartUpSequence, AKeyJustBeforeTheTimeOutIsAnAnswer) {
  WriteIni(kStoredSingle);
  const char* const answers[6] = {"2", "7", "", "", "", ""};
  Answer({"n"}, 14'500'000'000);
  for (const char* a : answers) Answer({a}, 14'500'000'000);
  rig.keyboard.Type(" ", 14'500'000'000);
  ASSERT_TRUE(Launch());
  EXPECT_EQ(c.settings.Redundant(), 0);
  EXPECT_EQ(c.settings.UserAddress(), 7);
}

TEST_F(StartUpSequence, NoAnswerAndNoFileStartsWithTheDialogueDefaults) {
  ASSERT_TRUE(Launch());
  const Settings& s = c.settings;
  EXPECT_FALSE(s.SettingsLoaded());
  EXPECT_EQ(s.Redundant(), 1);
  EXPECT_EQ(s.UserAddress(), 1);
  EXPECT_EQ(s.ComPortIndex(), 0);
  EXPECT_EQ(s.BaudText(), "9600");
  EXPECT_EQ(s.ParityIndex(), 0);
  EXPECT_EQ(rig.serial.line, (LineSettings{9600, kParityEven, 7, 2}));
  EXPECT_FALSE(std::filesystem::exists(IniPath()));  // only the dialogue writes it
}

TEST_F(StartUpSequence, NoAnswerAndNoFileSaysSoOnScreen) {
  // Stop the run at the port: the screen still holds the question page.
  rig.serial.failOpenWith = kSerialNoDevice;
  // False because of the port; the missing file alone does not stop the launch, as the test before
  // this one shows.
  EXPECT_FALSE(Launch());
  ExpectTextAt(6, 1, "ERROR --  file: trv_lk.ini, not found!");
  EXPECT_NE(rig.screen.RowText(7).find("default settings"), std::string::npos);
}

// A value out of range never holds a start: answered with Enter or not
// answered at all (a station restarting on its own), the console starts with
// the value used instead and names the problem; only "N" runs the dialogue.
TEST_F(StartUpSequence, AProblemInTheFileRunsTheDialogueOnlyAfterN) {
  const std::string file =
      "redundant_flag = 1\r\nuser_addr = 3\r\ncom_port = 0\r\nuser_br = 9\r\nuser_ps = 0\r\ndisplay_type = 0\r\n";
  const struct {
    const char* name;
    const char* firstAnswer;  // nullptr: nobody answers
    bool dialogue;
  } kCases[] = {{"answered Enter", "\r", false}, {"answered y", "y\r", false}, {"no answer", nullptr, false},
                {"answered N", "N\r", true}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    testing::Rig fresh;
    Console& fc = *fresh.console;
    std::ofstream(fresh.dir.path() / "trv_lk.ini", std::ios::binary) << file;
    if (k.firstAnswer != nullptr) fresh.keyboard.Type(k.firstAnswer);
    if (k.dialogue) {
      for (const char* a : {"2", "5", "", "", "", ""}) fresh.keyboard.Type(std::string(a) + "\r");
      fresh.keyboard.Type(" ");
    }
    int status = -1;
    ASSERT_TRUE(fc.core.StartUp(status));
    EXPECT_EQ(fresh.keyboard.Pending(), 0u);
    std::ifstream in(fresh.dir.path() / "trv_lk.ini", std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after == file, !k.dialogue);  // only the dialogue writes it
    EXPECT_EQ(fc.settings.UserAddress(), k.dialogue ? 5 : 3);
    EXPECT_EQ(fc.settings.BaudText(), "9600");
    EXPECT_EQ(fresh.serial.line.speed, 9600);
    if (!k.dialogue) {
      EXPECT_EQ(fc.core.SettingsReadProblems(),
                std::vector<std::string>{"trv_lk.ini line 4: user_br \"9\": must be 0 to 6; 0 is used"});
      // Up to the first poll: the 15 s question, a moment for the message
      // when someone is there, the banner.
      EXPECT_LT(static_cast<double>(fresh.clock.MonotonicNs()) / 1e9, 20.0);
    }
  }
}

// An address no device can have is asked for again, never written: the
// file's reader would not take it back. In the redundant system units A and
// B take the two addresses after the switch unit's.
TEST_F(StartUpSequence, DialogueAsksAgainForAnAddressNoDeviceCanHave) {
  const struct {
    const char* configuration;
    std::vector<const char*> addresses;
    int address;
  } kCases[] = {
      {"1", {"300", "0", "abc", "254", "253"}, 253},
      {"2", {"256", "255"}, 255},
      {"1", {"-4", ""}, 1},
  };
  for (const auto& k : kCases) {
    testing::Rig fresh;
    fresh.keyboard.Type("n\r");
    fresh.keyboard.Type(std::string(k.configuration) + "\r");
    for (const char* a : k.addresses) fresh.keyboard.Type(std::string(a) + "\r");
    for (int i = 0; i < 4; ++i) fresh.keyboard.Type("\r");
    fresh.keyboard.Type("x");
    int status = -1;
    ASSERT_TRUE(fresh.console->core.StartUp(status));
    EXPECT_EQ(fresh.console->settings.UserAddress(), k.address) << k.addresses.front();
    std::ifstream in(fresh.dir.path() / "trv_lk.ini", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("user_addr = " + std::to_string(k.address) + "\r\n"), std::string::npos) << file;
  }
  // The refusal is named where the file's problems are, and the question
  // stands again on its row.
  testing::Rig shown;
  shown.keyboard.Type("n\r1\r254\r7\r\r\r\r\rx");
  shown.serial.failOpenWith = kSerialNoDevice;  // stops the run on the question page
  int status = -1;
  ASSERT_FALSE(shown.console->core.StartUp(status));
  EXPECT_EQ(shown.console->settings.UserAddress(), 7);
  EXPECT_EQ(shown.screen.RowText(6).substr(0, 70),
            "ERROR --  address 254: units A and B take the next two; give 1 to 253 ");
  EXPECT_EQ(shown.screen.RowText(8).substr(0, 37), "Enter QBX-316 address (1 to 255):? 7 ");
}

TEST_F(StartUpSequence, DialogueAnswerRules) {
  struct Case {
    const char* answers[6];
    int redundant, address, port, baudIndex;
    const char* baudText;
    int parity, display;
  } const kCases[] = {
      {{"1", "10", "COM2", "19200", "NONE", ""}, 1, 10, 1, 6, "19200", 2, 0},
      {{"", "", "", "", "", ""}, 1, 1, 0, 0, "9600", 0, 0},
      {{"2", "7", "4", "9600 ", "even", "2"}, 0, 7, 3, 0, "9600", 0, 1},
      {{"single", "17abc", "COM3", "4800", "odd", "1"}, 0, 17, 2, 1, "4800", 1, 0},
      {{"1", "200x", "com1", "300", "none", "2 please"}, 1, 200, 0, 5, "300", 2, 1},
      {{"1", "3", "1", "600", "xyz", ""}, 1, 3, 0, 4, "600", 0, 0},
      {{"1", "3", "1", "1200", "Odd", ""}, 1, 3, 0, 3, "1200", 1, 0},
      {{"1", "3", "1", "2400", "ODD", ""}, 1, 3, 0, 2, "2400", 1, 0},
  };
  for (const Case& k : kCases) {
    testing::Rig fresh;
    fresh.keyboard.Type("n\r");
    for (const char* a : k.answers) fresh.keyboard.Type(std::string(a) + "\r");
    fresh.keyboard.Type("x");
    int status = -1;
    ASSERT_TRUE(fresh.console->core.StartUp(status));
    const Settings& s = fresh.console->settings;
    const std::string name = std::string(k.answers[0]) + "/" + k.answers[1] + "/" + k.answers[3];
    EXPECT_EQ(s.Redundant(), k.redundant) << name;
    EXPECT_EQ(s.UserAddress(), k.address) << name;
    EXPECT_EQ(s.ComPortIndex(), k.port) << name;
    EXPECT_EQ(s.BaudIndex(), k.baudIndex) << name;
    EXPECT_EQ(s.BaudText(), k.baudText) << name;
    EXPECT_EQ(s.ParityIndex(), k.parity) << name;
    EXPECT_EQ(s.DisplayType(), k.display) << name;
  }
}

TEST_F(StartUpSequence, DialogueQuestionsStandWhereTheOperatorReadsThem) {
  // Stop before the banner clears them: the port cannot be opened.
  rig.serial.failOpenWith = kSerialBusy;
  const char* const answers[6] = {"2", "5", "COM4", "", "", ""};
  DialogueAnswers(answers);
  EXPECT_FALSE(Launch());
  ExpectTextAt(1, 24, "KORVAN - System Monitor Program");
  ExpectTextAt(3, 30, "Initial Setup");
  // The answer is echoed right behind the prompt, so the expected text ends with the typed n.
  ExpectTextAt(5, 1, "Use last values for program initialization (Yes or No):? n");
  ExpectTextAt(7, 1, "Monitor a (1) Redundant System or (2) Single MXU-740:? 2");
  ExpectTextAt(8, 1, "Enter MXU-740 address (1 to 255):? 5");
  ExpectTextAt(9, 1, "Enter Communication Port to be used (COM1,COM2,COM3,COM4):? COM4");
  ExpectTextAt(10, 1, "Enter communication port Baud Rate (19200,9600,4800,2400,1200,600,300):? ");
  ExpectTextAt(11, 1, "Enter communication port parity (EVEN,ODD,NONE):? ");
  ExpectTextAt(12, 1, "If your computer is equiped with a Liquid Crystal");
  ExpectTextAt(13, 1, "              Display (LCD) Enter 2, else Return:? ");
  // The port named here is the one given in the third answer.
  ExpectTextAt(14, 1, "Ensure System is ON and connected to COM4. Hit <ENTER> to continue");
  ExpectTextAt(16, 1, "Error opening port, status = -494");
}

// The port question comes with what COM1 to COM4 are on this host.
TEST_F(StartUpSequence, ThePortQuestionShowsWhatEachComPortIs) {
  rig.serial.failOpenWith = kSerialBusy;
  rig.serial.comPortMeanings[0] = "COM1  /dev/ttyS0  opens  (default; TRV_LK70_COM1 unset)";
  rig.serial.comPortMeanings[3] = "COM4  /dev/serial/by-id/usb-A1 -> /dev/ttyUSB1  held by another program";
  const char* const answers[6] = {"2", "5", "COM4", "", "", ""};
  DialogueAnswers(answers);
  EXPECT_FALSE(Launch());
  ExpectTextAt(18, 1, "COM1  /dev/ttyS0  opens  (default; TRV_LK70_COM1 unset)");
  ExpectTextAt(21, 1, "COM4  /dev/serial/by-id/usb-A1 -> /dev/ttyUSB1  held by another program");
}

// Not opening the port is a failure: status 1, and the message repeated on
// the standard error stream once the terminal is back.
TEST_F(StartUpSequence, PortOpenFailureEndsWithStatusOneAfterAPause) {
  WriteIni(kStoredSingle);
  rig.serial.failOpenWith = kSerialNoDevice;
  // The answer is there at time 0, so the time measured below is the pause after the error.
  Answer({"y"});
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Launch());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error opening port, status = -496\n");
  // The fixture starts exitStatus at -1, so a 1 was set by this run.
  EXPECT_EQ(exitStatus, 1);
  ExpectTextAt(16, 1, "Error opening port, status = -496");
  // A PC timer tick is about 1/18.2 s, so 30 ticks last 30 / 18.2 = 1.65 s, between the two
  // limits.
  EXPECT_GE(Seconds(), 1.6);  // 30 ticks
  EXPECT_LT(Seconds(), 1.8);
  EXPECT_EQ(rig.screen.GetVideoConfig().mode, 3);  // the mode found at start
}

// A folder where the data files cannot be written ends the program before
// the screen is touched or the port opened, naming the folder and the reason.
TEST_F(StartUpSequence, UnwritableDataFolderEndsBeforeThePortIsOpened) {
  // A name inside the rig's own folder that has not been created, so writing there must fail.
  rig.platform.dataDir = rig.dir.path() / "gone";
  try {
    Launch();
    // Reached when nothing is thrown. An exception of another type is not caught below and fails
    // the test too.
    FAIL() << "an unwritable folder must end the program";
  } catch (const FatalErrorExit& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot write the data files (trv_lk.ini, trv_lk.flt, trv_lk.key) in " +
                  (rig.dir.path() / "gone").string() + ": No such file or directory");
  }
  EXPECT_FALSE(rig.serial.open);
  EXPECT_EQ(rig.screen.RowText(1), std::string(80, ' ')) << "nothing asked yet";
}

// A terminal that goes away while start-up waits for the operator ends the
// program at once (nothing is loaded or written yet), not after the 15 s
// question, the dialogue and the banner.
TEST_F(StartUpSequence, TerminalGoneDuringTheFirstQuestionEndsAtOnce) {
  // With a usable file in place, a lost terminal mistaken for silence would load it and open the
  // port, which the checks below would catch.
  WriteIni(kStoredSingle);
  rig.keyboard.gone = true;
  EXPECT_FALSE(Launch());
  // Unlike a port that cannot be opened, a lost terminal is an ordinary end with status 0.
  EXPECT_EQ(exitStatus, 0);
  EXPECT_LT(Seconds(), 1.0);
  EXPECT_FALSE(rig.serial.open);
  EXPECT_EQ(rig.screen.GetVideoConfig().mode, 3);
}

TEST_F(StartUpSequence, CommFieldsCarryTheAddressesSpeedAndParity) {
  struct Case {
    int redundant, address, parity;
    const char* switchUnit;
    const char* unitA;
    const char* unitB;
    const char* parityText;
  } const kCases[] = {
      {1, 12, 0, "12", "13", "14", "EV"},
      {1, 254, 1, "254", "255", "1", "OD"},   // no unit at address 0
      {1, 255, 2, "255", "1", "2", "NO"},
      {0, 12, 2, "X  ", "12", "XXX", "NO"},  // single: only unit A's column
      {1, 300, 0, "44", "45", "46", "EV"},   // taken modulo 256
  };
  for (const Case& k : kCases) {
    testing::Rig fresh;
    Console& fc = *fresh.console;
    testing::EditSettings(fc.settings, [&](StoredSettings& s) {
      s.redundant = static_cast<uint8_t>(k.redundant);
      s.userAddress = static_cast<int16_t>(k.address);
      s.baudIndex = 6;  // 19200
      s.parityIndex = static_cast<uint8_t>(k.parity);
    });
    fc.core.FillCommFieldsFromSettings();
    Screens& s = fc.screens;
    EXPECT_EQ(s.CommUtil(kSwitchUnit, 0).value, k.switchUnit) << k.address;
    EXPECT_EQ(s.CommUtil(kUnitA, 0).value, k.unitA) << k.address;
    EXPECT_EQ(s.CommUtil(kUnitB, 0).value, k.unitB) << k.address;
    EXPECT_EQ(s.CommUtil(kUnitA, 1).value, "19200");
    EXPECT_EQ(s.CommUtil(kUnitA, 2).value, k.parityText);
    EXPECT_EQ(s.CommUtil(kUnitA, 0).drawn, 0);
  }
}

TEST_F(StartUpSequence, ColourSchemeByDisplayType) {
  testing::EditSettings(c.settings, [](StoredSettings& s) { s.displayType = 1; });
  c.core.ChooseColourRoles();
  const ColourRoles lcd = c.colours;
  EXPECT_EQ((std::array{lcd.TextColour, lcd.EditableColour, lcd.FaultColour, lcd.InactiveColour,
                        lcd.FrameColour, lcd.MarkColour, lcd.LogoColour, lcd.EraseColour}),
            (std::array{15, 15, 15, 14, 14, 0, 14, 0}));
  testing::EditSettings(c.settings, [](StoredSettings& s) { s.displayType = 0; });
  c.core.ChooseColourRoles();
  const ColourRoles colour = c.colours;
  EXPECT_EQ((std::array{colour.TextColour, colour.EditableColour, colour.FaultColour,
                        colour.InactiveColour, colour.FrameColour, colour.MarkColour,
                        colour.LogoColour, colour.EraseColour}),
            (std::array{15, 14, 12, 7, 9, 14, 13, 0}));
}

TEST_F(StartUpSequence, BannerShowsItsLinesAndTheLogoStaysInItsBox) {
  // ShowBanner draws with the roles chosen here, so the choice has to come first.
  c.core.ChooseColourRoles();
  c.core.ShowBanner();
  ExpectTextAt(20, 30, "TRV_LK70  Version 1.0");
  for (int row = 22; row <= 26; ++row) EXPECT_NE(rig.Text(row, 20, 20), std::string(20, ' ')) << row;
  ExpectTextAt(27, 25, "Strike any key when ready . . . ");
  EXPECT_EQ(rig.screen.ColourAt(27, 25), c.colours.EditableColour);
  EXPECT_EQ(rig.screen.ColourAt(20, 30), c.colours.TextColour);
  // Every pixel of the logo lies in its box, and all three colours are used.
  int logo = 0, frame = 0;
  // Looks at all 640 x 480 = 307,200 pixels. Colour 0 is the background; other pixels must lie in
  // a box 330 wide (155 to 484) and 230 high (24 to 253).
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int p = rig.screen.PixelAt(x, y);
      if (p == 0) continue;
      EXPECT_TRUE(x >= 155 && x <= 484 && y >= 24 && y <= 253) << x << "," << y;
      if (p == c.colours.LogoColour) ++logo;
      if (p == c.colours.FrameColour) ++frame;
      // Stops at the first stray pixel, as a misplaced logo would otherwise print a message for
      // each one.
      if (::testing::Test::HasFailure()) return;
    }
  }
  // Without these counts an empty screen would pass the loop above.
  EXPECT_GT(logo, 2000);
  EXPECT_GT(frame, 1000);
  // The fills stayed inside their outlines.
  EXPECT_EQ(rig.screen.PixelAt(170, 240), 0);
  EXPECT_EQ(rig.screen.PixelAt(405, 92), 0);  // the hole of the R
}

TEST_F(StartUpSequence, BannerWaitsAboutFourSecondsOrUntilAKey) {
  c.core.ChooseColourRoles();
  c.core.ShowBanner();
  EXPECT_GE(Seconds(), 4.0);
  EXPECT_LE(Seconds(), 4.6);

  // A second rig, because the first one's clock has already run past 4 s.
  testing::Rig keyed;
  keyed.console->core.ChooseColourRoles();
  // Both keys arrive at 1.2 s. The function key ends the wait; a part of it left in the queue
  // would raise the count checked below above 1.
  keyed.keyboard.PressExtended(scan::F1, 1'200'000'000);
  keyed.keyboard.Type("a", 1'200'000'000);
  keyed.console->core.ShowBanner();
  EXPECT_LT(keyed.clock.MonotonicNs(), 1'300'000'000);
  // The whole keystroke went, the next one stays for the main loop.
  EXPECT_EQ(keyed.keyboard.Pending(), 1u);
}

// However long the operator took over the dialogue, the banner that follows
// stands its own 4 s: the half seconds of the dialogue are not its own
// (past 64 s they would wrap the time base's count).
TEST_F(StartUpSequence, BannerAfterALongDialogueStillWaitsAboutFourSeconds) {
  for (double dialogueEnd : {10.0, 70.0}) {
    testing::Rig fresh;
    const auto at = [](double seconds) { return static_cast<int64_t>(seconds * 1e9); };
    fresh.keyboard.Type("n\r", at(1.0));
    for (const char* a : {"", "", "", "", "", ""}) fresh.keyboard.Type(std::string(a) + "\r", at(dialogueEnd));
    fresh.keyboard.Type(" ", at(dialogueEnd));  // "Hit <ENTER> to continue"
    int status = -1;
    ASSERT_TRUE(fresh.console->core.StartUp(status)) << dialogueEnd;
    const double seconds = static_cast<double>(fresh.clock.MonotonicNs()) / 1e9;
    // Up to 1 s to the start of a second, then 4 to 4.5 s.
    EXPECT_GE(seconds, dialogueEnd + 4.0) << dialogueEnd;
    EXPECT_LE(seconds, dialogueEnd + 5.6) << dialogueEnd;
  }
}

TEST_F(StartUpSequence, StartsWithNoCommunicationAndAClearScreen) {
  WriteIni(kStoredSingle);
  Answer({""});
  ASSERT_TRUE(Launch());
  for (const DeviceState& d : c.devices) EXPECT_EQ(d.StatusText(), "No Communication");
  for (int row = 1; row <= 30; ++row) EXPECT_EQ(rig.screen.RowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(c.core.ScreenWidth(), 640);
  EXPECT_EQ(c.core.ScreenHeight(), 480);
}

// Plays a terminal that is too small: it refuses to be used and supplies the reason that start-up
// has to pass on.
class UnusableDisplay : public Display {
 public:
  bool Usable() override { return false; }
  std::string WhyUnusable() override { return "needs a terminal of 80 x 30, this one is 80 x 24"; }
  void Present(const Screen&) override {}
};

TEST_F(StartUpSequence, NoVideoModeEndsWithStatusOneAndSaysWhy) {
  UnusableDisplay display;
  Screen screen(&display);
  Platform platform{rig.serial, screen, rig.keyboard, rig.clock, rig.timers, rig.wait, rig.dir.path()};
  Console console(platform);
  int status = -1;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(console.core.StartUp(status));
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out,
            "needs a terminal of 80 x 30, this one is 80 x 24\nfailed setvideomode command\n"
            "current video mode = 3\ncurrent video adapter = 0\ncurrent video monitor = 0\n");
  EXPECT_FALSE(rig.serial.open);
}

TEST_F(StartUpSequence, SettingsWriteFailureIsFatalAndKeepsTheOldFile) {
  WriteIni(kStoredSingle);
  // The dialogue's first line, "redundant_flag = 1" with its line end, is 18 + 2 = 20 bytes, so
  // the space runs out with one line of six written.
  rig.platform.failFileWritesAfterBytes = 20;
  const char* const answers[6] = {"", "", "", "", "", ""};
  DialogueAnswers(answers);
  try {
    Launch();
    FAIL() << "no fatal error";
  } catch (const FatalErrorExit& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot close TRV_LK70.INI: " + (rig.dir.path() / "trv_lk.ini").string() + ": No space left on device");
  }
  // The empty answers stand for the defaults, which differ from the stored values, so the old text
  // shows that the file was not replaced, not even in part.
  EXPECT_EQ(ReadIni(), kStoredSingle);
}

}  // namespace
}  // namespace trv

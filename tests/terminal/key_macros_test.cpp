#include <gtest/gtest.h>

#include <string>

#include "core/fatal_error.h"
#include "support/files.h"
#include "terminal/terminal_fixture.h"

namespace trv {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// The file as the console saves it, with these definitions.
std::string SavedForm(const std::string (&defs)[10]) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "<Alt>" + std::to_string(i) + " -\t\"" + defs[i] + "\"\r\n";
  return text;
}

int AltKey(int digit) { return digit == 0 ? scan::Alt0 : scan::Alt1 + digit - 1; }

class KeyMacros : public ::testing::Test, public testing::TerminalFixture {
 protected:
  std::filesystem::path file = rig.dir.path() / "trv_lk.key";

  // Start-up with this key file (none when null), on the terminal screen.
  void StartWithFile(const char* text) {
    if (text != nullptr) WriteFile(file, text);
    c.terminal.LoadKeyMacros();
    Start();
  }
  // Screen cells of definition row i (0..9) on the key-definition screen.
  std::string DefinitionShown(int i, int length = 20) const { return rig.Text(8 + i, 58, length); }
};

TEST_F(KeyMacros, DefinitionWithReturnMarkIsSentAtOnce) {
  const std::string defs[10] = {"a", "b", "c", "<1/PS_EV^M", "e", "f", "g", "h", "i", "j"};
  StartWithFile(SavedForm(defs).c_str());
  Press(AltKey(3));
  EXPECT_EQ(LastSent(), "<1/PS_EV\r");
  EXPECT_EQ(PanelText(1, 4, 9), "<1/PS_EV ");
  EXPECT_EQ(c.settings.ParityIndex(), 0);
  EXPECT_TRUE(c.link.RequestOutstanding());
}

TEST_F(KeyMacros, DefinitionWithoutReturnMarkWaitsOnTheLine) {
  const std::string defs[10] = {"none", "<1/BR_", "", "", "", "", "", "", "", ""};
  StartWithFile(SavedForm(defs).c_str());
  Press(AltKey(1));
  EXPECT_TRUE(rig.serial.sent.empty());
  EXPECT_EQ(PanelText(1, 4, 6), "<1/BR_");
  Type("9600");
  Enter();
  EXPECT_EQ(LastSent(), "<1/BR_9600\r");
}

TEST_F(KeyMacros, DefaultFileIsCreatedAndReadsBackAsEmptyDefinitions) {
  StartWithFile(nullptr);
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "<Alt>" + std::to_string(i) + " -\tnone\r\n";
  EXPECT_EQ(ReadFile(file), expected);
  for (const auto& m : c.terminal.KeyMacro()) EXPECT_EQ(m, "none");

  // The next start reads the file without quotation marks as empty texts.
  c.terminal.LoadKeyMacros();
  for (const auto& m : c.terminal.KeyMacro()) EXPECT_EQ(m, "");
  for (int digit = 0; digit < 10; ++digit) Press(AltKey(digit));
  EXPECT_TRUE(rig.serial.sent.empty());
  EXPECT_EQ(PanelText(1, 1, 49), std::string(49, ' '));
  Press(scan::AltK);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(DefinitionShown(i), std::string(20, ' ')) << i;
}

TEST_F(KeyMacros, FileLinesGiveDefinitionsByPosition) {
  const std::string longLine = "<Alt>2 -\t\"" + std::string(30, 'L') + "\" and then a long tail of text " +
                               std::string(60, 't') + "\r\n";
  const std::string text = std::string("<Alt>0 -\t\"<1/ET_^M\"\r\n") +  // plain
                           "no quotation marks\r\n" + longLine +
                           "<Alt>3 -\t\"unclosed rest\r\n" +        // up to the line end
                           "\r\n" +                                 // empty line
                           "\"\"\n" +                               // LF alone ends a line too
                           "<Alt>6 -\t\"a\"b\"c\"\r\n" +            // only the first pair counts
                           "<Alt>7 -\t\"\r\x01\"\r\n" +             // kept as they are inside
                           "<Alt>8 -\t\"eight\"\r\n" + "<Alt>9 -\t\"nine\"\r\n" +
                           "<Alt>10 -\t\"eleventh\"\r\n";
  WriteFile(file, text);
  c.terminal.LoadKeyMacros();
  const char* const expected[10] = {
      "<1/ET_^M", "", "LLLLLLLLLLLLLLLLLLL", "unclosed rest", "", "", "a", "\r\x01", "eight", "nine",
  };
  for (int i = 0; i < 10; ++i) EXPECT_EQ(c.terminal.KeyMacro()[i], expected[i]) << i;

  // Fewer lines than keys: the rest are empty.
  WriteFile(file, "<Alt>0 -\t\"only\"");
  c.terminal.LoadKeyMacros();
  EXPECT_EQ(c.terminal.KeyMacro()[0], "only");
  for (int i = 1; i < 10; ++i) EXPECT_EQ(c.terminal.KeyMacro()[i], "") << i;
}

TEST_F(KeyMacros, ResetAllMacrosSavesNoneInQuotesAndRedraws) {
  const std::string defs[10] = {"<1/ET_^M", "x", "", "", "", "", "", "", "", "z"};
  StartWithFile(SavedForm(defs).c_str());
  Press(scan::AltK);
  EXPECT_EQ(DefinitionShown(0, 8), "<1/ET_^M");
  Press(scan::AltC);
  const std::string none[10] = {"none", "none", "none", "none", "none", "none", "none", "none", "none", "none"};
  EXPECT_EQ(ReadFile(file), SavedForm(none));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(DefinitionShown(i, 5), "none ") << i;
  EXPECT_EQ(rig.Text(2, 24, 30), "KEY DEFINITION / MACROS SCREEN");
  EXPECT_EQ(c.core.ScreenId(), kMacroScreen);
  EXPECT_EQ(c.terminal.TerminalLine(), "none");
}

TEST_F(KeyMacros, BackspaceCutsTheDefinitionBeingTyped) {
  StartWithFile(nullptr);
  Press(scan::AltK);
  Type("123\b");
  EXPECT_EQ(c.screens.selection().EntryColumn(), 3);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 60);
  Type("4");
  EXPECT_EQ(DefinitionShown(0, 4), "124 ");
  Enter();
  EXPECT_EQ(c.terminal.KeyMacro()[0], "124");
  EXPECT_EQ(c.screens.selection().EntryColumn(), 1);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 58);
}

TEST_F(KeyMacros, UpAndDownGoRoundTheTenRows) {
  const std::string defs[10] = {"zero", "one", "", "", "", "", "", "", "", "nine"};
  StartWithFile(SavedForm(defs).c_str());
  Press(scan::AltK);
  EXPECT_EQ(rig.screen.CursorScreenRow(), 8);
  Press(scan::Up);
  EXPECT_EQ(c.terminal.MacroCursorRow(), 14);
  EXPECT_EQ(rig.screen.CursorScreenRow(), 17);
  EXPECT_EQ(c.terminal.TerminalLine(), "nine");
  Press(scan::Down);
  EXPECT_EQ(c.terminal.MacroCursorRow(), 5);
  EXPECT_EQ(c.terminal.TerminalLine(), "zero");
  Press(scan::Down);
  EXPECT_EQ(c.terminal.TerminalLine(), "one");
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 58);
}

TEST_F(KeyMacros, EnteredTextIsStoredUpToItsFirstBlank) {
  const std::string defs[10] = {"", "", "", "", "", "", "", "", "", ""};
  StartWithFile(SavedForm(defs).c_str());
  Press(scan::AltK);
  Type("ab cd");
  Enter();
  EXPECT_EQ(c.terminal.KeyMacro()[0], "AB");
  // The row shows what was stored.
  EXPECT_EQ(DefinitionShown(0, 6), "AB    ");
  // Enter with nothing typed stores the row's own definition again.
  Press(scan::Down);
  c.terminal.DefineKeyMacro(1, "X Y");
  Press(scan::Up);
  Press(scan::Down);  // the row's definition is the line again
  Enter();
  EXPECT_EQ(c.terminal.KeyMacro()[1], "X");
}

TEST_F(KeyMacros, RightLeftAndTheNineteenCharacterLimit) {
  const std::string defs[10] = {"AB", "", "", "", "", "", "", "", "", ""};
  StartWithFile(SavedForm(defs).c_str());
  Press(scan::AltK);
  for (int i = 0; i < 3; ++i) Press(scan::Right);
  Type("c");  // past the text's end: the gap is a blank, as on the screen
  EXPECT_EQ(c.terminal.TerminalLine(), "AB C");
  Press(scan::Left);
  Press(scan::Left);
  EXPECT_EQ(c.screens.selection().EntryColumn(), 3);
  Press(scan::Up);
  Press(scan::Down);  // back to row 0, left unsaved: the row shows its definition
  EXPECT_EQ(DefinitionShown(0, 5), "AB   ");

  Type(std::string(25, 'q'));
  EXPECT_EQ(c.screens.selection().EntryColumn(), 20);
  EXPECT_EQ(c.terminal.TerminalLine(), std::string(19, 'Q'));
  for (int i = 0; i < 5; ++i) Press(scan::Right);
  EXPECT_EQ(c.screens.selection().EntryColumn(), 20);
  Enter();
  EXPECT_EQ(c.terminal.KeyMacro()[0], std::string(19, 'Q'));
}

TEST_F(KeyMacros, SavedDefinitionsReadBackTheSame) {
  StartWithFile(nullptr);
  Press(scan::AltK);
  Type("<1/\"et_^m");  // a quotation mark could not be read back: not taken
  Enter();
  Press(scan::Down);
  Type(std::string("a\nb\x1b", 4));
  Enter();
  Press(scan::AltS);
  EXPECT_EQ(rig.Text(19, 51, 13), "Changes Saved");
  EXPECT_EQ(rig.screen.CursorScreenRow(), 9);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 58);
  const std::string before[10] = {c.terminal.KeyMacro()[0].str(), c.terminal.KeyMacro()[1].str()};
  EXPECT_EQ(before[0], "<1/ET_^M");
  EXPECT_EQ(before[1], "AB\x1b");
  c.terminal.LoadKeyMacros();
  EXPECT_EQ(c.terminal.KeyMacro()[0], before[0]);
  EXPECT_EQ(c.terminal.KeyMacro()[1], before[1]);
  EXPECT_EQ(c.terminal.KeyMacro()[2], "none");
  // The next Enter clears the message.
  Enter();
  EXPECT_EQ(rig.Text(19, 51, 13), std::string(13, ' '));
}

// A full disk does not end the console: the old file stays whole, the new
// definitions stay in memory, row 30 says so until a save succeeds, and an
// end that still cannot save them says so on standard error (status 1).
TEST_F(KeyMacros, AFailedSaveKeepsTheOldFileAndTheConsoleGoesOn) {
  const std::string defs[10] = {"old", "", "", "", "", "", "", "", "", ""};
  StartWithFile(SavedForm(defs).c_str());
  c.terminal.DefineKeyMacro(0, "new");
  rig.platform.failFileWritesAfterBytes = 30;  // a full disk
  c.terminal.SaveKeyMacros();
  EXPECT_EQ(ReadFile(file), SavedForm(defs));
  EXPECT_EQ(c.terminal.KeyMacro()[0], "new");
  EXPECT_EQ(c.terminal.MacroFileFailure(),
            "Cannot close TRV_LK70.KEY: " + file.string() + ": No space left on device");
  rig.RunFor(0.5);
  EXPECT_EQ(rig.Text(30, 1, 76), "KEY MACROS NOT SAVED (kept in memory until the end): No space left on device");

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(c.core.ExitSequence(), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Cannot close TRV_LK70.KEY"), std::string::npos);
  EXPECT_EQ(ReadFile(file), SavedForm(defs));
}

TEST_F(KeyMacros, ASaveThatSucceedsAtTheEndExitsZero) {
  StartWithFile(nullptr);
  c.terminal.DefineKeyMacro(0, "new");
  rig.platform.dataDir = rig.dir.path() / "gone";  // nothing can be created there
  c.terminal.SaveKeyMacros();
  EXPECT_TRUE(c.terminal.MacroDefinitionsUnsaved());
  rig.platform.dataDir = rig.dir.path();
  EXPECT_EQ(c.core.ExitSequence(), 0);
  EXPECT_NE(ReadFile(file).find("\"new\""), std::string::npos);
}

// The default file cannot be created at start (a full disk, a folder where
// nothing can be made): the defaults are in memory, row 30 says so, and
// the console starts.
TEST_F(KeyMacros, ADefaultFileThatCannotBeCreatedLeavesTheDefaultsAndSaysSo) {
  struct Case {
    const char* name;
    long long failAfter;
    const char* folder;
    const char* reason;
  } const cases[] = {
      {"full disk", 10, nullptr, "No space left on device"},
      {"no folder", -1, "gone", "No such file or directory"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing::Rig fresh;
    fresh.platform.failFileWritesAfterBytes = k.failAfter;
    if (k.folder) fresh.platform.dataDir = fresh.dir.path() / k.folder;
    fresh.console->terminal.LoadKeyMacros();
    for (const auto& m : fresh.console->terminal.KeyMacro()) EXPECT_EQ(m, "none");
    EXPECT_FALSE(std::filesystem::exists(fresh.platform.dataDir / "trv_lk.key"));
    fresh.platform.failFileWritesAfterBytes = -1;
    fresh.platform.dataDir = fresh.dir.path();
    fresh.StartAsIfConfigured(true, 1, 0, 0);
    fresh.RunFor(0.5);
    EXPECT_EQ(fresh.Text(30, 1, 52), "KEY MACRO FILE NOT CREATED (the defaults are in use)");
    EXPECT_NE(fresh.Text(30, 1, 79).find(k.reason), std::string::npos) << fresh.Text(30, 1, 79);
  }
}

TEST_F(KeyMacros, MacroScreenTexts) {
  StartWithFile(nullptr);
  Press(scan::AltK);
  // Screen positions: the lower window's are its own plus 3 rows and 1 column.
  const struct { int row, column; const char* text; } texts[] = {
      {1, 20, "REDUNDANT CONFIGURATION - TERMINAL MODE"},
      {2, 24, "KEY DEFINITION / MACROS SCREEN"},
      {5, 9, "User Instructions"},
      {6, 41, "Available Keys     Definition"},
      {7, 5, "Use the Up/Down Arrows to"},
      {14, 5, "<ALT>S."},
      {16, 5, "NOTE: You must SAVE in order"},
      {17, 5, "for changes to be stored for"},
      {18, 5, "use during future sessions!"},
      {8, 44, "<Alt>0   --"},
      {17, 44, "<Alt>9   --"},
      {8, 58, "none"},
      {23, 4, "<Alt>S - Save Key Definition,  <Alt>C - Clear All,  <Alt>X - Exit Screen"},
  };
  for (const auto& t : texts) {
    const std::string want = t.text;
    EXPECT_EQ(rig.Text(t.row, t.column, static_cast<int>(want.size())), want) << t.row;
  }
  EXPECT_EQ(rig.screen.CursorScreenRow(), 8);
  EXPECT_EQ(rig.screen.CursorScreenColumn(), 58);
  EXPECT_EQ(c.core.ScreenId(), kMacroScreen);
}

}  // namespace
}  // namespace trv

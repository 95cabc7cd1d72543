// The key dispatcher: screen changes, their guards, and routing.
#include <gtest/gtest.h>

#include "input/entry_rig.h"

namespace trv::testing {
namespace {

// The poll state is set before each key to the opposite of what is expected after it: device 0 has
// ended its turn, 1 and 2 hold theirs, the steps stand at 4 and the time base at 11. Leftover
// values therefore cannot pass. The closing F3 comes straight after the fault log, so it shows
// that leaving that screen restarts the cycle too.
TEST(KeyDispatcher, FunctionKeysChangeScreenAndRestartThePollCycle) {
  EntryRig rig;
  rig.Start(true);
  const struct {
    int key;
    int screenId;
  } kSteps[] = {{scan::F3, 3}, {scan::F2, 2}, {scan::F1, 1}, {scan::F5, 5}, {scan::F3, 3}};
  for (const auto& step : kSteps) {
    Devices& devices = rig.console->devices;
    for (DeviceState& device : devices) device.SetPollStep(4);
    devices.At(0).EndTurn();
    devices.At(1).OpenTurn();
    devices.At(2).OpenTurn();
    rig.console->core.MoveTimeBaseTo(11);
    rig.Press(step.key);
    EXPECT_EQ(rig.console->core.ScreenId(), step.screenId);
    if (step.screenId == 5) continue;  // the fault log polls nothing
    EXPECT_EQ(devices.At(0).PollStep(), 1);
    EXPECT_EQ(devices.At(2).PollStep(), 1);
    EXPECT_FALSE(devices.At(0).TurnDone());
    EXPECT_TRUE(devices.At(1).TurnDone());
    EXPECT_TRUE(devices.At(2).TurnDone());
    EXPECT_EQ(rig.console->core.HalfSecondTicks(), 0);
  }
}

// An open entry must be neither ended nor altered by a screen key: the buffer still reads 5 after
// the five keys. Esc releases them, and F1 then changes the screen.
TEST(KeyDispatcher, ScreenKeysAreIgnoredWhileAFieldIsChangedAndWorkAfterEsc) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kCommUtilScreen);
  rig.Select(1, 0, "2");
  rig.Keys("5");
  ASSERT_TRUE(rig.console->core.EditActive());

  for (int key : {scan::F1, scan::F2, scan::F4, scan::AltX, scan::F5}) rig.Press(key);
  EXPECT_EQ(rig.console->core.ScreenId(), kCommUtilScreen);
  EXPECT_EQ(rig.console->screens.selection().EditBuffer().view(), "5");

  rig.Keys("\x1b");
  rig.Press(scan::F1);
  EXPECT_EQ(rig.console->core.ScreenId(), kStatusScreen);
  EXPECT_TRUE(rig.serial.sent.empty()) << "Esc sends nothing";
}

TEST(KeyDispatcher, F4RedrawsTerminalModeAndRewindsTheLine) {
  EntryRig rig;
  rig.Start(true);
  rig.Press(scan::F4);
  EXPECT_EQ(rig.console->core.ScreenId(), kTerminalScreen);
  // The characters go straight into the line, past the keyboard, and take the pointer off 0;
  // without them the last check could not tell a rewind from a line never used.
  for (char ch : std::string_view("ABCDEFG")) rig.console->terminal.TypeIntoLine(ch);
  rig.Press(scan::F4);
  EXPECT_EQ(rig.console->core.ScreenId(), kTerminalScreen);
  EXPECT_EQ(rig.console->terminal.TerminalLinePointer(), 0u);
}

TEST(KeyDispatcher, MacroScreenIsLeftOnlyForTerminalMode) {
  EntryRig rig;
  rig.Start(true);
  rig.console->core.ChangeScreen(kMacroScreen);
  for (int key : {scan::F7, scan::F1, scan::F2, scan::F3, scan::F5}) rig.Press(key);
  EXPECT_EQ(rig.console->core.ScreenId(), kMacroScreen);
  EXPECT_FALSE(rig.console->core.ExitRequested());

  // F7 ends the program from terminal mode but not from the macro screen, so the same key is
  // pressed on both sides of Alt+X.
  rig.Press(scan::AltX);
  EXPECT_EQ(rig.console->core.ScreenId(), kTerminalScreen);
  rig.Press(scan::F7);
  EXPECT_TRUE(rig.console->core.ExitRequested());
}

TEST(KeyDispatcher, UnlistedKeysChangeNothing) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kStatusScreen);
  rig.Select(1, 2, "12  ");
  // Copied after the selection is made, so that anything Select itself draws on the row is in both
  // texts.
  const std::string before = rig.screen.RowText(9);
  // F10, Page Up, Alt+B and Alt+1 (terminal mode only), F8 (fault log only).
  for (int key : {scan::F10, scan::PageUp, scan::AltB, scan::Alt1, scan::F8, scan::AltS}) rig.Press(key);
  EXPECT_EQ(rig.console->core.ScreenId(), kStatusScreen);
  EXPECT_FALSE(rig.console->core.EditActive());
  EXPECT_FALSE(rig.console->terminal.BaudChoiceOpen());
  EXPECT_EQ(rig.console->screens.selection().SelectedField(), 2);
  EXPECT_EQ(rig.screen.RowText(9), before);
  EXPECT_TRUE(rig.serial.sent.empty());
}

TEST(KeyDispatcher, FaultLogScreenTakesNoTyping) {
  EntryRig rig;
  rig.Start(true);
  rig.Press(scan::F5);
  ASSERT_EQ(rig.console->core.ScreenId(), kFaultLogScreen);
  // The keys must be taken from the queue as well as ignored, or they would act on the screen
  // shown next.
  rig.Keys("AB \r\b\x1b");
  EXPECT_FALSE(rig.console->core.EditActive());
  EXPECT_EQ(rig.console->core.ScreenId(), kFaultLogScreen);
  EXPECT_EQ(rig.keyboard.Pending(), 0u);
}

TEST(KeyDispatcher, F6ClearsTheLatchesAndAsksForAFaultRecheck) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kStatusScreen);
  rig.console->screens.Status(1, 14).faultLatched = 1;
  rig.Press(scan::F6);
  EXPECT_EQ(rig.console->screens.Status(1, 14).faultLatched, 0);
  EXPECT_TRUE(rig.console->poll.FaultRecheckPending());
}

TEST(KeyDispatcher, TerminalModeTypingGoesToTheTerminalLine) {
  EntryRig rig;
  rig.Start(true);
  rig.Press(scan::F4);
  rig.Keys("<1/et_");
  EXPECT_EQ(rig.console->terminal.TerminalLinePointer(), 6u);
  EXPECT_EQ(rig.console->terminal.TerminalLine().view(), "<1/ET_");
  rig.Keys("\b");
  EXPECT_EQ(rig.console->terminal.TerminalLinePointer(), 5u);
}

TEST(KeyDispatcher, AltDigitsSendTheirOwnMacro) {
  EntryRig rig;
  rig.Start(true);
  Terminal& t = rig.console->terminal;
  for (int i = 0; i < 10; ++i) t.DefineKeyMacro(i, "<1/M" + std::to_string(i) + "_^M");  // ^M: send at once
  rig.Press(scan::F4);
  // Alt1 + 8 is the ninth key of a run of consecutive codes, while Alt0 has a constant of its own
  // and sends macro 0.
  const struct {
    int key;
    const char* line;
  } kMacros[] = {{scan::Alt1, "<1/M1_"}, {scan::Alt1 + 8, "<1/M9_"}, {scan::Alt0, "<1/M0_"}};
  for (const auto& m : kMacros) {
    rig.Press(m.key);
    // Nothing clears the sent list between keys, so each macro needs its own digit to be told from
    // the one before. Comparing six characters leaves out the return at the end.
    ASSERT_FALSE(rig.serial.sent.empty());
    EXPECT_EQ(rig.LastSent().substr(0, 6), m.line);
  }
}

}  // namespace
}  // namespace trv::testing

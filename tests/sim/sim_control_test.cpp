// Control commands and scenario files of the simulator.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "control.h"
#include "help_layout.h"
#include "line_endpoint.h"
#include "scenario.h"

namespace lk70sim {
namespace {

// Runs the simulator's text commands against an in-memory redundant system and checks their effect
// on the equipment, the line and the help text. Each fixture test starts with a new model, and the
// controller acts on the same model and line the test then inspects. The members must stay in this
// order, since the line is built from the model and the controller from both. Scenario is tested
// alone: it parses steps and hands out command texts as their time comes, and nothing here
// executes them. Times are plain nanosecond values passed in by the tests.
struct SimControl : ::testing::Test {
  Model model = Model::Redundant(1);
  LineEndpoint line{model};
  Controller control{model, line};
  std::string Run(const std::string& cmd) { return control.Execute(cmd, 0); }
};

TEST_F(SimControl, CommandsChangeTheEquipment) {
  struct Case { const char* command; std::function<bool(Model&)> holds; };
  // The cases share one model and run in order: "clear A" comes last and holds only if it removes
  // the HPA fault, faults[5], that the first case set.
  const Case cases[] = {
      {"fault A HPA on", [](Model& m) { return m.Find("A")->faults[5] == Indicator::Fault; }},
      {"fault S dlb na", [](Model& m) { return m.Find("S")->faults[8] == Indicator::NotApplicable; }},
      {"set A uct 61", [](Model& m) { return *m.Find("A")->unit.uct == 61; }},
      {"set B ucf na", [](Model& m) { return !m.Find("B")->unit.ucf; }},
      {"set S uls B", [](Model& m) { return m.Find("S")->sw.uplinkSwitch == 'B'; }},
      {"set S dlm na", [](Model& m) { return m.Find("S")->sw.downlinkModeNA; }},
      {"set A rf WRM", [](Model& m) { return m.Find("A")->unit.rf == RfState::Warm; }},
      {"set S baud 19200", [](Model& m) { return m.Find("S")->line.speed == 19200; }},
      {"set B parity NO", [](Model& m) { return m.Find("B")->line.parity == Parity::None; }},
      {"set A lock LK", [](Model& m) { return m.Find("A")->locked; }},
      {"set B id 740K SW_2.10", [](Model& m) { return m.Find("B")->KModel(); }},
      {"option A lfe off", [](Model& m) { return !m.Find("A")->unit.options.lfe; }},
      {"mode B question 2", [](Model& m) { return m.Find("B")->mode == ReplyMode::Question && m.Find("B")->modeCount == 2; }},
      {"address B 40", [](Model& m) { return m.Find("B")->address == 40; }},
      {"split 4 20", [](Model& m) { return m.splitParts == 4 && m.splitPauseNs == 20'000'000; }},
      {"parity-mismatch silent", [](Model& m) { return m.parityMismatch == ParityMismatchPolicy::Silent; }},
      {"clear A", [](Model& m) { return m.Find("A")->faults[5] == Indicator::Ok; }},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Run(k.command), "ok\n") << k.command;
    EXPECT_TRUE(k.holds(model)) << k.command;
  }
}

TEST_F(SimControl, BadCommandsAreRefusedAndChangeNothing) {
  for (const char* cmd : {"fault A XVA on", "fault S ULA maybe", "fault A RST na", "set A xva 12", "set S ucf 6000",
                          "set A uct warm", "set A baud 1234", "mode C silent", "mode A loud", "address A 300",
                          "frobnicate", "garbage 0", "option S rsw off"}) {
    // rfind with position 0 can match only at the start, so this tests for the prefix "error: ".
    EXPECT_EQ(Run(cmd).rfind("error: ", 0), 0u) << cmd;
  }
  // Speed 9600 and address 2 are the starting values, so neither the refused "set A baud 1234" nor
  // "address A 300" got through in part.
  EXPECT_EQ(model.Find("A")->line.speed, 9600u);
  EXPECT_EQ(model.Find("A")->address, 2);
}

TEST_F(SimControl, InjectedBytesGoOnTheLineAtOnce) {
  // The doubled backslashes send the escapes as text, so the controller has to decode \x07, \r and
  // \n itself.
  EXPECT_EQ(Run("inject >1/\\x07X\\r\\n]"), "ok\n");
  std::string got;
  ScheduledByte b{};
  while (line.PopDue(INT64_MAX - 1, b)) got += static_cast<char>(b.byte);
  EXPECT_EQ(got, ">1/\x07X\r\n]");
  EXPECT_EQ(Run("garbage 40"), "ok\n");
  // The loop above emptied the line, so this counts the garbage bytes alone.
  std::size_t n = 0;
  while (line.PopDue(INT64_MAX - 1, b)) ++n;
  EXPECT_EQ(n, 40u);
}

TEST_F(SimControl, FlakyFaultsComeAndGo) {
  Run("flaky on");
  bool sawFault = false, sawClear = false;
  // Ticks through 119 simulated seconds, one second apart.
  for (int64_t s = 1; s < 120; ++s) {
    control.Tick(s * 1'000'000'000LL);
    int faults = 0;
    for (const Device& d : model.devices()) {
      for (Indicator i : d.faults) faults += i == Indicator::Fault;
    }
    if (faults > 0) sawFault = true;
    // A clear state counts only after a fault was seen; otherwise the fault-free start would pass
    // as a recovery.
    if (sawFault && faults == 0) sawClear = true;
    EXPECT_LE(faults, 2);
  }
  EXPECT_TRUE(sawFault);
  EXPECT_TRUE(sawClear);
}

TEST(SimScenario, TimedStepsRelativeTimesAndRepeat) {
  Scenario s;
  std::string error;
  // A bare number counts from the start and "+" from the step before, so the steps fall at 1, 1.5,
  // 3 and 4 s; the comment and the blank line give no step.
  ASSERT_TRUE(s.Parse("# demo\n1 fault A HPA on\n+0.5 mode B silent\n\n3 fault A HPA off\n4 repeat\n", error)) << error;
  s.Start(10'000'000'000LL);
  EXPECT_TRUE(s.Due(10'900'000'000LL).empty());
  EXPECT_EQ(s.Due(11'000'000'000LL), std::vector<std::string>{"fault A HPA on"});
  EXPECT_EQ(s.NextTime(), 11'500'000'000LL);
  // A late call gets every step passed since the last one, in order: here those of 11.5 s and 13
  // s.
  EXPECT_EQ(s.Due(13'000'000'000LL), (std::vector<std::string>{"mode B silent", "fault A HPA off"}));
  // At 14 s the file starts again, so its first step comes at 15 s.
  EXPECT_TRUE(s.Due(14'000'000'000LL).empty());
  EXPECT_EQ(s.Due(15'000'000'000LL), std::vector<std::string>{"fault A HPA on"});

  // In turn: a time that is no number, a time without a command, a time earlier than the step
  // before, and a negative time.
  for (const char* bad : {"soon fault A HPA on\n", "2\n", "5 fault A HPA on\n2 clear A\n", "-1 clear A\n"}) {
    EXPECT_FALSE(s.Parse(bad, error)) << bad;
    EXPECT_NE(error.find("line"), std::string::npos);
  }
}

}  // namespace
}  // namespace lk70sim

namespace lk70sim {
namespace {

// The "help" command's list fits an 80-column terminal, its long texts
// wrapped at the column of the texts, no word lost.
TEST_F(SimControl, HelpFitsEightyColumns) {
  const std::string help = Run("help");
  std::size_t start = 0;
  while (start < help.size()) {
    const std::size_t end = help.find('\n', start);
    const std::string line = help.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    start = end == std::string::npos ? help.size() : end + 1;
  }
  // Wrapping keeps every word, in order, at the texts' column.
  const char* text = "set a fault indicator (switch: XVA XVB P05 P32 ULA ULB ULS DLA DLB DLS; unit: RST UL DL PS5 "
                     "P12 HPA LNA ULD UTM DLD DTM ILD ITM)\nsecond line";
  const std::string entry = HelpEntry("  fault DEV NAME on|off|na", text, 32);
  std::istringstream expected_words(text), entry_lines(entry);
  std::string words;
  for (std::string w; expected_words >> w;) words += w + " ";
  std::string got;
  bool first = true;
  for (std::string line; std::getline(entry_lines, line); first = false) {
    EXPECT_LE(line.size(), 80u) << line;
    if (!first) {
      EXPECT_EQ(line.find_first_not_of(' '), 32u) << line;
    }
    // The first line's 32 leading columns hold the command itself, so they are cut off before the
    // words are compared.
    std::istringstream in(first ? line.substr(32) : line);
    for (std::string w; in >> w;) got += w + " ";
  }
  EXPECT_EQ(got, words);
}

}  // namespace
}  // namespace lk70sim

// What the station writes to the system log, through the running main loop
// against the in-process simulator: communication gained, lost and back,
// a fault once per new record, the operator's commands and their answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system_log/system_log.h"
#include "station/mib_objects.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

// Run a test against a console wired to the simulator and a recording log. Both are plugged in
// before the console starts, and Start(nullptr) names no agent socket, so the recording log alone
// is what lets the station run.
struct StationRig {
  Rig rig;
  lk70sim::VirtualPeer peer;
  RecordingSystemLog log;

  StationRig() {
    rig.serial.SetPeer(&peer);
    rig.platform.systemLog = &log;
    rig.StartAsIfConfigured(true, 1, 0, 0);
    rig.console->station.Start(nullptr);
  }
  Console& c() { return *rig.console; }
  // Waits for the three devices to answer and for the keyboard to be released, so a test may type
  // straight afterwards. A timeout fails the test, but ASSERT_TRUE returns from this helper only,
  // not from its caller.
  void RunUntilAllAnswered() {
    ASSERT_TRUE(rig.RunUntil(
        [&] {
          const Devices& devices = c().devices;
          return !devices.At(0).NoCommunication() && !devices.At(1).NoCommunication() &&
                 !devices.At(2).NoCommunication() && !c().core.KeyboardHeld();
        },
        60.0));
  }
  // Compares the whole line and the level, so the right words at another level count as zero. The
  // entries are never reset here: counts run from the start of the test.
  int Count(LogLevel level, const std::string& line) const {
    return static_cast<int>(std::count_if(log.entries.begin(), log.entries.end(), [&](const auto& e) {
      return e.level == level && e.line == line;
    }));
  }
  // rfind with position 0 can match only at the very start, so the text appearing later in a line
  // does not count.
  bool HasPrefix(LogLevel level, const std::string& prefix) const {
    return std::any_of(log.entries.begin(), log.entries.end(),
                       [&](const auto& e) { return e.level == level && e.line.rfind(prefix, 0) == 0; });
  }
  std::string All() const {
    std::string out;
    for (const auto& e : log.entries) out += e.line + "\n";
    return out;
  }
};

TEST(StationLog, CommunicationGainedLostAndBackOncePerChange) {
  StationRig s;
  s.RunUntilAllAnswered();
  // Runs on past the first answers, so that a line repeated on a later poll would raise the counts
  // above 1.
  s.rig.RunFor(2.0);
  EXPECT_EQ(s.Count(LogLevel::Notice, "QBX: answering (316 SW_1.10)"), 1) << s.All();
  EXPECT_EQ(s.Count(LogLevel::Notice, "Unit A: answering (740 SW_2.10)"), 1) << s.All();
  EXPECT_EQ(s.Count(LogLevel::Notice, "Unit B: answering (740 SW_2.10)"), 1) << s.All();

  s.peer.Silent("B");
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().devices.At(2).NoCommunication(); }, 60.0));
  s.rig.RunFor(30.0);  // further unanswered turns: still one line
  EXPECT_EQ(s.Count(LogLevel::Warning, "Unit B: No Communication"), 1) << s.All();

  s.peer.SetMode("B", lk70sim::ReplyMode::Normal);
  ASSERT_TRUE(s.rig.RunUntil([&] { return !s.c().devices.At(2).NoCommunication(); }, 60.0));
  s.rig.RunFor(1.0);
  // Two in all: one from the first contact and one from the return after the silence.
  EXPECT_EQ(s.Count(LogLevel::Notice, "Unit B: answering (740 SW_2.10)"), 2) << s.All();
}

TEST(StationLog, NewFaultIsLoggedOnceWithItsRecordTime) {
  StationRig s;
  s.RunUntilAllAnswered();
  s.peer.model().Unit('A')->faults[5] = lk70sim::Indicator::Fault;  // HPA
  // The screen showing FLT tells that the changed indicator has been polled and decoded; until
  // then there is no record to look for.
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().screens.Status(1, 18).value == "FLT"; }, 60.0));
  s.rig.RunFor(40.0);  // polled again and again, still one record
  // ASSERT rather than EXPECT, because back() on the next line needs a log that is not empty.
  ASSERT_EQ(s.c().faults.FaultLog().size(), 1u);
  const FaultRecord& r = s.c().faults.FaultLog().back();
  // Built from the record's own date and time, so the line must carry the moment of the record and
  // not a separately taken one.
  const std::string expected = std::string("fault: Unit A: HPA:  High Power Amplifier fault (") + r.date.c_str() +
                               " " + r.time.c_str() + ")";
  EXPECT_EQ(s.Count(LogLevel::Warning, expected), 1) << s.All();
}

TEST(StationLog, OperatorCommandsAndTheirAnswers) {
  StationRig s;
  s.RunUntilAllAnswered();
  s.rig.keyboard.Type("\t6100.000\r", s.rig.clock.MonotonicNs());  // unit A's up-converter frequency
  // Both conditions are needed: before the first key is read no edit is active yet, and after the
  // last one is read the edit may still be waiting for its answer.
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.rig.keyboard.Pending() == 0 && !s.c().core.EditActive(); }, 30.0));
  EXPECT_EQ(s.Count(LogLevel::Info, "command to Unit A: <2/UCF_6100.000"), 1) << s.All();
  EXPECT_EQ(s.Count(LogLevel::Info, "Unit A accepted the command: 6100.000"), 1) << s.All();

  s.peer.model().Unit('A')->locked = true;
  // No tab this time: the cursor is still on the same field, as the UCF command expected below
  // shows.
  s.rig.keyboard.Type("6200.000\r", s.rig.clock.MonotonicNs());
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.rig.keyboard.Pending() == 0 && !s.c().core.EditActive(); }, 30.0));
  EXPECT_EQ(s.Count(LogLevel::Info, "command to Unit A: <2/UCF_6200.000"), 1) << s.All();
  // Only the start is compared; the reason the unit gives after the colon is left open.
  EXPECT_TRUE(s.HasPrefix(LogLevel::Warning, "Unit A refused the command: ")) << s.All();

  s.peer.Silent("A");
  s.rig.keyboard.Type("6300.000\r", s.rig.clock.MonotonicNs());
  // With the unit silent the edit must still end by itself, within the 30 seconds, for this wait
  // to succeed.
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.rig.keyboard.Pending() == 0 && !s.c().core.EditActive(); }, 30.0));
  EXPECT_EQ(s.Count(LogLevel::Warning, "Unit A: no answer to the command"), 1) << s.All();
}

TEST(StationLog, TextsFromTheLineAreWrittenAsEscapes) {
  StationRig s;
  // The 18 counts the bytes after the compiler has read the escapes: ESC, BEL, 0xFF, the
  // backslash, CR and LF are one byte each.
  s.c().station.TerminalReplyReceived(std::string(">1/ET_\x1b[2J\x07\xff\\ok\r\n]", 18));
  ASSERT_FALSE(s.log.entries.empty());
  // Control bytes and 0xFF become \x and two upper-case hex digits. The backslash itself is
  // doubled, so a reply that spells out an escape in plain characters cannot be mistaken for an
  // escaped byte.
  EXPECT_EQ(s.log.entries.back().line, "terminal reply: >1/ET_\\x1B[2J\\x07\\xFF\\\\ok\\x0D\\x0A]");
}

TEST(StationLog, NothingRunsWithoutALogOrAnAgent) {
  // A bare Rig instead of StationRig, since that one always sets a system log. An empty socket
  // name must count the same as a null one.
  Rig rig;
  rig.StartAsIfConfigured(true, 1, 0, 0);
  rig.console->station.Start(nullptr);
  EXPECT_FALSE(rig.console->station.Running());
  rig.console->station.Start("");
  EXPECT_FALSE(rig.console->station.Running());
}

TEST(StationLog, AgentXSocketOfAnotherHostIsRefusedAndTheConsoleGoesOn) {
  StationRig s;
  // The rig's constructor has already started the station without a socket, so it is stopped
  // before it starts again with one.
  s.c().station.Stop();
  s.c().station.Start("tcp:192.0.2.7:705");
  EXPECT_TRUE(s.c().station.Running());  // the system log still
  EXPECT_TRUE(s.HasPrefix(LogLevel::Warning, "SNMP publication not started: AgentX socket \"tcp:192.0.2.7:705\""))
      << s.All();
  // Polling must still reach the devices after the refusal.
  s.RunUntilAllAnswered();
}

// One text and the choice expected from it; a null name stands for a variable that is not set. The
// facility is held as syslog codes it, shifted left by three to leave room for the severity:
// LOCAL3 is 19 << 3 = 152.
struct FacilityCase {
  const char* name;
  bool off;
  bool unknown;
  int facility;
};

TEST(StationLog, FacilityFromTheEnvironmentText) {
  // Case does not matter and a LOG_ prefix is accepted. Null, empty and unknown names fall back to
  // LOCAL0, 16 << 3 = 128, but only the unknown one is flagged.
  const FacilityCase cases[] = {
      {nullptr, false, false, 16 << 3},    {"", false, false, 16 << 3},       {"LOCAL3", false, false, 19 << 3},
      {"local7", false, false, 23 << 3},   {"LOG_LOCAL1", false, false, 17 << 3}, {"daemon", false, false, 3 << 3},
      {"off", true, false, 16 << 3},       {"NONE", true, false, 16 << 3},    {"LOCAL9", false, true, 16 << 3},
  };
  for (const FacilityCase& k : cases) {
    const SyslogFacilityChoice choice = ChooseSyslogFacility(k.name);
    EXPECT_EQ(choice.off, k.off) << (k.name ? k.name : "(unset)");
    EXPECT_EQ(choice.unknown, k.unknown) << (k.name ? k.name : "(unset)");
    // With the log off the facility has no meaning, so the value in those rows is not compared.
    if (!k.off) {
      EXPECT_EQ(choice.facility, k.facility) << (k.name ? k.name : "(unset)");
    }
  }
}

}  // namespace
}  // namespace trv::testing

namespace trv::testing {
namespace {

// Refused replies are counted per device and published, and the system log
// hears of them at most once a minute per device, with the count and one
// of them escaped.
TEST(StationLog, RefusedRepliesAtMostOneLineAMinutePerDevice) {
  StationRig s;
  const std::filesystem::path lineLog = s.rig.dir.path() / "line.log";
  // Opened before the devices are polled, so the file covers the refusals from the first one on.
  // An empty string returned means success.
  ASSERT_EQ(s.c().link.Recorder().Open(lineLog, LineRecorder::kDefaultLimitBytes, s.rig.clock), "");
  s.RunUntilAllAnswered();
  s.peer.model().overlongLength = 40;
  s.peer.SetMode("A", lk70sim::ReplyMode::Overlong);
  // Lines at least 60 s apart fit at most three times into 150 s, for instance at 5, 65 and 125 s,
  // hence the bounds of 2 and 3 below.
  s.rig.RunFor(150.0);
  const uint32_t refused = s.c().replies.RefusedReplies(kUnitA);
  // More refusals than lines allowed, so that the low number of lines comes from the limit and not
  // from a lack of refusals.
  EXPECT_GE(refused, 5u);
  EXPECT_EQ(s.c().replies.RefusedReplies(kSwitchUnit), 0u);
  EXPECT_EQ(s.c().replies.RefusedReplies(kUnitB), 0u);
  std::vector<std::string> lines;
  for (const auto& e : s.log.entries)
    if (e.line.find("refused for an invalid or over-long value") != std::string::npos) lines.push_back(e.line);
  ASSERT_GE(lines.size(), 2u) << s.All();
  EXPECT_LE(lines.size(), 3u) << s.All();
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("Unit A: ", 0), 0u) << line;
    EXPECT_NE(line.find("for example: >2/"), std::string::npos) << line;
    EXPECT_NE(line.find("\\x0D\\x0A]"), std::string::npos) << "control bytes escaped: " << line;
    // The cast matters where char is signed: a byte from 0x80 up would otherwise compare as
    // negative and fail.
    for (char ch : line) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << line;
  }
  const MibObject counter = DeviceObject(s.c().station, mib::kDeviceRefusedReplies, kUnitA);
  EXPECT_EQ(counter.type, MibObject::Type::Counter);
  // Nothing has run since the count was taken, so the published counter must equal it exactly.
  EXPECT_EQ(counter.number, static_cast<long>(refused));
  // The line log marks each refused reply, with the device's count.
  s.c().link.Recorder().FlushNow();
  std::ifstream in(lineLog);
  std::stringstream text;
  text << in.rdbuf();
  // Each mark carries the running count, so the one with the full total belongs to the latest
  // refusal.
  EXPECT_NE(text.str().find(" refused (invalid or over-long value), " + std::to_string(refused) +
                            " from this device since start"),
            std::string::npos);
}

}  // namespace
}  // namespace trv::testing

namespace trv::testing {
namespace {

// A network server that confirmed other line settings than asked: row 30
// says so, and the system log once.
TEST(StationLog, LineSettingsTheServerDidNotTakeAreShownAndLogged) {
  StationRig s;
  s.RunUntilAllAnswered();
  // Set while the console is already running, so the mismatch has to be noticed in operation and
  // not only at the start.
  s.rig.serial.lineMismatch = "PARITY NONE, asked EVEN";
  s.rig.RunFor(3.0);
  // 48 is the exact length of the message. The screen and the log differ in the case of the first
  // two words.
  EXPECT_EQ(s.rig.Text(30, 1, 48), "NETWORK PORT: server set PARITY NONE, asked EVEN");
  EXPECT_EQ(s.Count(LogLevel::Warning, "network port: server set PARITY NONE, asked EVEN"), 1) << s.All();
}

}  // namespace
}  // namespace trv::testing

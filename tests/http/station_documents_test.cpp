// The documents made from what the console publishes, against the
// simulated equipment: the same snapshot reaches the SNMP agent and the
// HTTP side; a fault raised, cleared and latched, and a device gone
// silent, read as Prometheus and the status document give them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "http/documents.h"
#include "platform/keyboard/keyboard.h"
#include "platform/system_log/system_log.h"
#include "station/agent_mailbox.h"
#include "station/snapshot_board.h"
#include "support/free_port.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

struct BoardRig {
  Rig rig;
  lk70sim::VirtualPeer peer;
  std::shared_ptr<AgentMailbox> mailbox = std::make_shared<AgentMailbox>();
  std::shared_ptr<SnapshotBoard> board;

  // follow: a reader of the live screen is there, and the console
  // publishes every change; without, only what readers ask for.
  explicit BoardRig(bool follow = true) {
    rig.serial.SetPeer(&peer);
    rig.StartAsIfConfigured(true, 1, 0, 0);
    rig.console->station.StartWithMailbox(mailbox, "unix:/run/test-agentx");
    board = rig.console->station.StartWithBoard();
    if (follow) board->Follow();
  }
  Console& c() { return *rig.console; }
  std::string Metrics() { return MetricsText(*board->Latest(), "1.0.0"); }
  bool Has(const std::string& line) { return Metrics().find("\n" + line + "\n") != std::string::npos; }
};

TEST(StationDocuments, OneSnapshotServesSnmpAndHttp) {
  BoardRig s;
  s.rig.RunFor(3.0);
  const auto snapshot = s.board->Latest();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(s.mailbox->Snapshot().get(), &snapshot->objects);
  // The screen travels as a copy: later drawing does not reach it.
  const std::string before = snapshot->screen->RowText(1);
  s.c().screen().SetTextPosition(1, 1);
  s.c().screen().OutText("CHANGED");
  EXPECT_EQ(snapshot->screen->RowText(1), before);
}

TEST(StationDocuments, FaultsCommunicationAndReadingsAsPrometheusHasThem) {
  BoardRig s;
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().screens.Status(1, 18).value == "OK "; }, 60.0));
  s.rig.RunFor(0.5);
  EXPECT_TRUE(s.Has("trv_lk70_device_up{device=\"Unit B\"} 1"));
  EXPECT_TRUE(s.Has("trv_lk70_fault_active{device=\"Unit A\",indicator=\"HPA\"} 0"));
  // A voltage as the screen shows it, in volts.
  const std::string tuv(s.c().screens.Status(1, 9).value.view());
  EXPECT_TRUE(s.Has("trv_lk70_reading_volts{device=\"Unit A\",field=\"TUV\"} " +
                    tuv.substr(tuv.find_first_not_of(' '))))
      << tuv << "\n" << s.Metrics();

  s.peer.model().Unit('A')->faults[5] = lk70sim::Indicator::Fault;  // HPA
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().screens.Status(1, 18).value == "FLT"; }, 60.0));
  s.rig.RunFor(0.5);
  EXPECT_TRUE(s.Has("trv_lk70_fault_active{device=\"Unit A\",indicator=\"HPA\"} 1"));
  EXPECT_TRUE(s.Has("trv_lk70_fault_records_written_total 1"));

  s.peer.model().Unit('A')->faults[5] = lk70sim::Indicator::Ok;
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().screens.Status(1, 18).value == "OK*"; }, 60.0));
  s.rig.RunFor(0.5);
  EXPECT_TRUE(s.Has("trv_lk70_fault_active{device=\"Unit A\",indicator=\"HPA\"} 0"));
  EXPECT_TRUE(s.Has("trv_lk70_fault_latched{device=\"Unit A\",indicator=\"HPA\"} 1"));
  const std::string status = StatusJson(*s.board->Latest(), "1.0.0");
  EXPECT_NE(status.find("\"latched_faults\":[{\"indicator\":\"HPA\",\"fault_text\":\"HPA:  High Power Amplifier fault\"}]"),
            std::string::npos)
      << status;

  s.peer.Silent("B");
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().devices.At(2).NoCommunication(); }, 60.0));
  s.rig.RunFor(0.5);
  EXPECT_TRUE(s.Has("trv_lk70_device_up{device=\"Unit B\"} 0"));
  const StationSnapshot& now = *s.board->Latest();
  EXPECT_GT(now.counters[2].timeouts, 0u);
  EXPECT_GT(now.counters[1].replies, 0u);
  EXPECT_LE(now.counters[1].replies, now.counters[1].requests);
  EXPECT_EQ(now.counters[1].timeouts, 0u);
  // Three devices polled in turn: a cycle has been measured.
  EXPECT_GT(now.pollCycleNs, 4'000'000'000);
  EXPECT_LT(now.pollCycleNs, 30'000'000'000);
}

// Replies refused for an over-long value are counted for the device that
// sent them, in the metrics and in the status document alike.
TEST(StationDocuments, RefusedRepliesAreCountedPerDevice) {
  BoardRig s;
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().screens.Status(1, 18).value == "OK "; }, 60.0));
  s.peer.model().overlongLength = 40;
  s.peer.SetMode("A", lk70sim::ReplyMode::Overlong);
  s.rig.RunFor(30.0);
  const uint32_t refused = s.c().replies.RefusedReplies(1);
  ASSERT_GT(refused, 0u);
  s.rig.RunFor(0.5);
  const std::string metrics = s.Metrics();
  const std::string unitA = "trv_lk70_refused_replies_total{device=\"Unit A\"} ";
  const std::size_t at = metrics.find("\n" + unitA);
  ASSERT_NE(at, std::string::npos) << metrics;
  EXPECT_GE(std::stoul(metrics.substr(at + 1 + unitA.size())), refused);
  EXPECT_TRUE(s.Has("trv_lk70_refused_replies_total{device=\"QBX\"} 0")) << metrics;
  EXPECT_NE(StatusJson(*s.board->Latest(), "1.0.0").find("\"refused_replies\":"), std::string::npos);
}

TEST(StationDocuments, PollCycleCutShortByAScreenChangeIsNotMeasured) {
  BoardRig s;
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().station.PollCycleNs() > 0; }, 60.0));
  const int64_t cycle = s.c().station.PollCycleNs();
  s.rig.RunFor(3.0);
  s.rig.keyboard.PressExtended(scan::F5, s.rig.clock.MonotonicNs());
  s.rig.RunFor(1.0);
  s.rig.keyboard.PressExtended(scan::F1, s.rig.clock.MonotonicNs());
  s.rig.RunFor(2.0);  // the status screen's first turn has begun
  EXPECT_NEAR(s.c().station.PollCycleNs(), cycle, 500'000'000) << s.c().station.PollCycleNs() / 1e6 << " ms";
  s.rig.RunFor(30.0);  // whole cycles again
  EXPECT_NEAR(s.c().station.PollCycleNs(), cycle, 500'000'000) << s.c().station.PollCycleNs() / 1e6 << " ms";
}

// The HTTP side's snapshot carries the counters and the screen: each change
// of them is on the board within the publication interval, and a pass that
// changed nothing in it publishes nothing (a fresh copy at most once a
// second, for the time it carries).
TEST(StationDocuments, CountersAndScreenFreshPassesThatChangeNothingPublishNothing) {
  BoardRig s;
  s.rig.RunFor(20.0);  // every device's values in
  auto same = [](const StationSnapshot& a, const StationSnapshot& b) {
    for (int d = 0; d < 3; ++d)
      if (a.counters[d].requests != b.counters[d].requests || a.counters[d].replies != b.counters[d].replies ||
          a.counters[d].timeouts != b.counters[d].timeouts)
        return false;
    const auto sameObject = [](const MibObject& x, const MibObject& y) {
      return x.oid == y.oid && x.type == y.type && x.number == y.number && x.text == y.text &&
             x.oidValue == y.oidValue;
    };
    return a.screen == b.screen && a.pollCycleNs == b.pollCycleNs &&
           std::equal(a.objects.begin(), a.objects.end(), b.objects.begin(), b.objects.end(), sameObject);
  };
  SnapshotBoard::Snapshot last = s.board->Latest();
  int64_t lastNs = s.rig.clock.MonotonicNs();
  int64_t staleSinceNs = -1, stalest = 0;
  int unchanged = 0, unchangedSooner = 0, published = 0;
  for (int step = 0; step < 400; ++step) {
    s.rig.RunFor(0.05);
    const int64_t now = s.rig.clock.MonotonicNs();
    SnapshotBoard::Snapshot latest = s.board->Latest();
    if (latest != last) {
      ++published;
      if (same(*latest, *last)) {
        ++unchanged;
        if (now - lastNs < 950'000'000) ++unchangedSooner;
      }
      last = latest;
      lastNs = now;
    }
    const bool behind = latest->screen->CellGeneration() != s.c().screen().CellGeneration() ||
                        latest->counters[1].requests != s.c().station.Counters(1).requests ||
                        latest->counters[2].replies != s.c().station.Counters(2).replies;
    if (!behind) staleSinceNs = -1;
    else if (staleSinceNs < 0) staleSinceNs = now;
    else stalest = std::max(stalest, now - staleSinceNs);
  }
  EXPECT_GT(published, 10) << "nothing published in the window";
  EXPECT_EQ(unchangedSooner, 0) << "of " << unchanged << " unchanged copies";  // 60 when every interval publishes
  EXPECT_LE(stalest, 300'000'000) << stalest / 1e6 << " ms behind the console";
}

// While no reader follows the live screen, the console takes nothing for
// HTTP until a reader asks; the answer comes at the next pass and shows the
// console as it is then. The agent's thread is served all along.
TEST(StationDocuments, NothingIsTakenForHttpUntilAReaderAsks) {
  BoardRig s(false);
  s.rig.RunFor(20.0);  // every device's values in
  const SnapshotBoard::Snapshot first = s.board->Latest();
  const auto objects = s.mailbox->Snapshot();
  s.rig.RunFor(5.0);
  EXPECT_EQ(s.board->Latest(), first) << "published with nobody asking";
  EXPECT_NE(s.mailbox->Snapshot(), objects) << "the agent's thread left behind";

  const uint64_t ticket = s.board->Ask();
  EXPECT_FALSE(s.board->Answered(ticket));
  ASSERT_TRUE(s.c().core.MainLoopPass());
  ASSERT_TRUE(s.board->Answered(ticket)) << "not answered at the next pass";
  const SnapshotBoard::Snapshot asked = s.board->Latest();
  ASSERT_NE(asked, first);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(asked->counters[d].requests, s.c().station.Counters(d).requests) << d;
  EXPECT_EQ(asked->screen->CellGeneration(), s.c().screen().CellGeneration());

  // A follower gets every change until it goes.
  s.board->Follow();
  s.rig.RunFor(3.0);
  const SnapshotBoard::Snapshot followed = s.board->Latest();
  EXPECT_NE(followed, asked);
  s.board->Unfollow();
  s.rig.RunFor(0.3);  // the change under way when it left
  const SnapshotBoard::Snapshot left = s.board->Latest();
  s.rig.RunFor(5.0);
  EXPECT_EQ(s.board->Latest(), left);
}

TEST(StationDocuments, TextsFromTheLineAreEscaped) {
  std::string out;
  AppendJsonString(out, std::string("A\"\\\x01\x1b[2J\x82", 9));
  EXPECT_EQ(out, "\"A\\\"\\\\\\u0001\\u001b[2J\\u0082\"");
}

// The server is off unless asked for; an address off loopback is taken as
// written and said where the station's staff look; one it cannot take
// leaves monitoring running.
TEST(StationHttp, NetworkAddressesAreNamedRefusedOnesLeaveMonitoringOn) {
  struct Case {
    const char* address;  // %d: a free port
    bool serves;
    const char* said;     // on standard error and in the log ("": nothing)
  };
  const Case cases[] = {
      {"", false, ""},
      {"127.0.0.1:%d", true, ""},
      {"0.0.0.0:%d", true, "serving the console's state to the network at http://0.0.0.0:"},
      {"station-pc:%d", false, "no name is looked up"},
  };
  for (const Case& c : cases) {
    Rig rig;
    lk70sim::VirtualPeer peer;
    RecordingSystemLog log;
    rig.serial.SetPeer(&peer);
    rig.platform.systemLog = &log;
    rig.StartAsIfConfigured(true, 1, 0, 0);
    char address[64];
    std::snprintf(address, sizeof(address), c.address, FreePort());
    ::testing::internal::CaptureStderr();
    const bool serves = rig.console->station.StartHttp(address);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(serves, c.serves) << address << ": " << err;
    if (*c.said == '\0') {
      EXPECT_EQ(err, "") << address;
    } else {
      EXPECT_NE(err.find(c.said), std::string::npos) << address << ": " << err;
    }
    const bool logged = std::any_of(log.entries.begin(), log.entries.end(), [&](const auto& e) {
      return e.line.find("to the network at") != std::string::npos;
    });
    EXPECT_EQ(logged, std::string(c.said).find("network") != std::string::npos) << address;
    rig.RunFor(2.0);  // the console polls on either way
    EXPECT_FALSE(rig.console->devices.At(0).NoCommunication()) << address;
    rig.console->station.Stop();
  }
}

}  // namespace
}  // namespace trv::testing

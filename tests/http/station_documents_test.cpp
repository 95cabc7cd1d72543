// The documents made from what the console publishes, against the
// simulated equipment: the same snapshot reaches the SNMP agent and the
// HTTP side; a fault raised, cleared and latched, and a device gone
// silent, read as Prometheus and the status document give them.
#include <gtest/gtest.h>

#include <string>

#include "http/documents.h"
#include "station/agent_mailbox.h"
#include "station/snapshot_board.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

struct BoardRig {
  Rig rig;
  lk70sim::VirtualPeer peer;
  std::shared_ptr<AgentMailbox> mailbox = std::make_shared<AgentMailbox>();
  std::shared_ptr<SnapshotBoard> board;

  BoardRig() {
    rig.serial.SetPeer(&peer);
    rig.StartAsIfConfigured(true, 1, 0, 0);
    rig.console->station.StartWithMailbox(mailbox, "unix:/run/test-agentx");
    board = rig.console->station.StartWithBoard();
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
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().core.NoCommunication[2]; }, 60.0));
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

TEST(StationDocuments, TextsFromTheLineAreEscaped) {
  std::string out;
  AppendJsonString(out, std::string("A\"\\\x01\x1b[2J\x82", 9));
  EXPECT_EQ(out, "\"A\\\"\\\\\\u0001\\u001b[2J\\u0082\"");
}

}  // namespace
}  // namespace trv::testing

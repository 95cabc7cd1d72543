// What the console hands the agent's thread, seen at the mailbox with no
// SNMP engine behind it: a fault raised, cleared on the equipment and the
// log cleared at F9 each give one notification naming what it concerns;
// the master's changes reach the system log and row 30.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "platform/keyboard/keyboard.h"
#include "platform/system_log/system_log.h"
#include "station/agent_mailbox.h"
#include "station/mib_objects.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

// Serves only as text in the expected messages. Its 21 characters count in the width read from row
// 30.
constexpr const char* kSocket = "unix:/run/test-agentx";

// The test takes the place of the agent's thread: it shares the mailbox with the station, takes
// out what the console posts and sets the state of the master by hand.
struct MailboxRig {
  Rig rig;
  lk70sim::VirtualPeer peer;
  RecordingSystemLog log;
  std::shared_ptr<AgentMailbox> mailbox = std::make_shared<AgentMailbox>();
  // Tests keep references to entries while later calls of Posted append more. A deque leaves those
  // references valid when it grows at the end; a vector could move its elements.
  std::deque<AgentNotification> seen;

  MailboxRig() {
    rig.serial.SetPeer(&peer);
    rig.platform.systemLog = &log;
    rig.StartAsIfConfigured(true, 1, 0, 0);
    // Peer and log are set first, so the station has both from its start.
    rig.console->station.StartWithMailbox(mailbox, kSocket);
  }
  Console& c() { return *rig.console; }
  // The notifications posted so far, by their last sub-identifier.
  std::vector<const AgentNotification*> Posted(uint32_t kind) {
    // Everything taken is kept in seen, whatever its kind, so asking for one kind does not lose
    // the others and a repeated call gives the earlier ones again.
    for (AgentNotification& n : mailbox->TakeNotifications()) seen.push_back(std::move(n));
    std::vector<const AgentNotification*> out;
    for (const AgentNotification& n : seen)
      if (n.name == MibOidOf({mib::kNotifications, kind})) out.push_back(&n);
    return out;
  }
  // Tells only that the line was written at least once, not how often.
  bool Logged(LogLevel level, const std::string& line) const {
    return std::any_of(log.entries.begin(), log.entries.end(),
                       [&](const auto& e) { return e.level == level && e.line == line; });
  }
};

// Gives null when the notification does not carry the object, so callers assert on the pointer
// before reading it. The pointer leads into the notification and is good only as long as that
// lives.
const MibObject* Find(const AgentNotification& n, const MibOid& oid) {
  for (const MibObject& o : n.objects)
    if (o.oid == oid) return &o;
  return nullptr;
}

// The OID of one table cell, with the row index last: {2} is the row of unit A, {2, 6} its sixth
// indicator.
MibOid Column(uint32_t table, uint32_t column, std::initializer_list<uint32_t> index) {
  MibOid oid = MibOidOf({mib::kObjects, table, 1, column});
  oid.insert(oid.end(), index.begin(), index.end());
  return oid;
}

TEST(StationNotifications, FaultRaisedClearedAndLogClearedNameWhatTheyConcern) {
  MailboxRig s;
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().screens.Status(1, 18).value == "OK "; }, 60.0));
  const MibOid deviceName = Column(mib::kDeviceTable, mib::kDeviceName, {2});
  const MibOid hpaLabel = Column(mib::kIndicatorTable, mib::kIndicatorLabel, {2, 6});

  s.peer.model().Unit('A')->faults[5] = lk70sim::Indicator::Fault;  // HPA
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().screens.Status(1, 18).value == "FLT"; }, 60.0));
  s.rig.RunFor(20.0);  // read again and again: still one of each
  ASSERT_EQ(s.Posted(mib::kFaultRecorded).size(), 1u);
  const AgentNotification& raised = *s.Posted(mib::kFaultRecorded)[0];
  ASSERT_NE(Find(raised, deviceName), nullptr);
  EXPECT_EQ(Find(raised, deviceName)->text, "MXU-740 unit A");
  ASSERT_NE(Find(raised, hpaLabel), nullptr);
  EXPECT_EQ(Find(raised, hpaLabel)->text, "HPA");
  const MibObject* when = Find(raised, MibOidOf({mib::kObjects, mib::kFaultLog, mib::kFaultNewestDateAndTime, 0}));
  ASSERT_NE(when, nullptr);
  EXPECT_EQ(when->text.size(), 8u);
  EXPECT_TRUE(s.Posted(mib::kFaultCleared).empty());

  s.peer.model().Unit('A')->faults[5] = lk70sim::Indicator::Ok;
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().screens.Status(1, 18).value == "OK*"; }, 60.0));
  s.rig.RunFor(20.0);
  ASSERT_EQ(s.Posted(mib::kFaultCleared).size(), 1u);
  const AgentNotification& cleared = *s.Posted(mib::kFaultCleared)[0];
  ASSERT_NE(Find(cleared, deviceName), nullptr);
  EXPECT_EQ(Find(cleared, deviceName)->text, "MXU-740 unit A");
  ASSERT_NE(Find(cleared, hpaLabel), nullptr);
  EXPECT_EQ(Find(cleared, hpaLabel)->text, "HPA");
  const MibObject* state = Find(cleared, Column(mib::kIndicatorTable, mib::kIndicatorState, {2, 6}));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->number, mib::kIndicatorLatched);
  EXPECT_TRUE(s.Logged(LogLevel::Notice, "fault cleared: Unit A: HPA:  High Power Amplifier fault"));

  s.rig.keyboard.PressExtended(scan::F5, s.rig.clock.MonotonicNs());
  s.rig.RunFor(1.0);
  s.rig.keyboard.PressExtended(scan::F9, s.rig.clock.MonotonicNs());
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().faults.FaultLog().empty(); }, 10.0));
  s.rig.RunFor(1.0);
  ASSERT_EQ(s.Posted(mib::kFaultLogCleared).size(), 1u);
  const MibObject* count =
      Find(*s.Posted(mib::kFaultLogCleared)[0], MibOidOf({mib::kObjects, mib::kFaultLog, mib::kFaultCount, 0}));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->number, 0);
  EXPECT_TRUE(s.Logged(LogLevel::Notice, "fault log cleared by the operator (1 records)"));
}

TEST(StationNotifications, MasterReachedLostAndBackInTheLogAndOnRow30) {
  MailboxRig s;
  s.rig.RunFor(1.0);
  EXPECT_EQ(s.rig.Text(30, 1, 34), "SNMP: TRYING THE AGENTX MASTER AT ");

  // Stands for the agent's thread reporting a failed attempt. The reason appears in the log line
  // but not on row 30.
  s.mailbox->SetState(MasterState::Unreachable, "connection refused");
  s.rig.RunFor(1.0);
  EXPECT_TRUE(s.Logged(LogLevel::Warning, std::string("SNMP: no AgentX master at ") + kSocket +
                                              " (connection refused); tried again every 2 s"));
  // The fixed text has 26 characters and the socket 21, together the 47 read here.
  EXPECT_EQ(s.rig.Text(30, 1, 47), std::string("SNMP: NO AGENTX MASTER AT ") + kSocket);

  s.mailbox->SetState(MasterState::Reached, "");
  s.rig.RunFor(1.0);
  EXPECT_TRUE(s.Logged(LogLevel::Notice, std::string("SNMP: registered with the AgentX master at ") + kSocket));
  // Once the master is reached the message is taken off, leaving the row blank.
  EXPECT_EQ(s.rig.Text(30, 1, 79), std::string(79, ' '));

  // Both changes come before the console runs again. Each must still give its log line, so looking
  // at the latest state alone would miss the loss.
  s.mailbox->SetState(MasterState::Unreachable, "");
  s.mailbox->SetState(MasterState::Reached, "");
  s.rig.RunFor(1.0);
  // The wording depends on what went before: a master reached earlier is "lost" and then
  // registered "again". With no reason given, the parentheses are left out.
  EXPECT_TRUE(s.Logged(LogLevel::Warning, std::string("SNMP: AgentX master at ") + kSocket +
                                              " lost; tried again every 2 s"));
  EXPECT_TRUE(s.Logged(LogLevel::Notice, std::string("SNMP: registered again with the AgentX master at ") + kSocket));
  EXPECT_EQ(s.rig.Text(30, 1, 79), std::string(79, ' '));
}

// A fault recorded right after a publication: a walk that follows its
// notification sees the record, not the state before it.
TEST(StationNotifications, AWalkRightAfterANotificationSeesTheStateItTellsOf) {
  MailboxRig s;  // its start published a snapshot just now
  const MibOid count = MibOidOf({mib::kObjects, mib::kFaultLog, mib::kFaultCount, 0});
  auto published = [&] {
    const AgentMailbox::Objects snapshot = s.mailbox->Snapshot();
    const auto at =
        std::find_if(snapshot->begin(), snapshot->end(), [&](const MibObject& o) { return o.oid == count; });
    return at == snapshot->end() ? -1L : at->number;
  };
  ASSERT_EQ(published(), 0);
  s.c().faults.AddFaultRecord(DeviceAt(1), 18);  // unit A's fault status, HPA
  ASSERT_EQ(s.Posted(mib::kFaultRecorded).size(), 1u);
  EXPECT_EQ(published(), 1);
}

// With the master stalled the queue keeps the newest notifications, as
// many as its limit.
TEST(StationNotifications, AStalledMasterCostsTheOldestNotifications) {
  AgentMailbox mailbox;
  const uint32_t posted = AgentMailbox::kNotificationLimit + 44;
  for (uint32_t n = 0; n < posted; ++n) mailbox.Post(AgentNotification{MibOid{n}, {}});
  const std::vector<AgentNotification> kept = mailbox.TakeNotifications();
  ASSERT_EQ(kept.size(), AgentMailbox::kNotificationLimit);
  EXPECT_EQ(kept.front().name, MibOid{44});
  EXPECT_EQ(kept.back().name, MibOid{posted - 1});
  EXPECT_EQ(mailbox.DroppedNotifications(), 44u);
}

TEST(StationNotifications, SnapshotFollowsTheScreenWithinItsInterval) {
  MailboxRig s;
  const MibOid ucfText = Column(mib::kReadingTable, mib::kReadingText, {2, 1});
  auto published = [&] {
    const AgentMailbox::Objects snapshot = s.mailbox->Snapshot();
    const auto at = std::find_if(snapshot->begin(), snapshot->end(), [&](const MibObject& o) { return o.oid == ucfText; });
    return at == snapshot->end() ? std::string("(none)") : at->text;
  };
  ASSERT_TRUE(s.rig.RunUntil([&] { return !s.c().devices.At(1).NoCommunication(); }, 60.0));
  s.peer.model().Unit('A')->unit.ucf = 6200.25;  // a change no notification tells of
  ASSERT_TRUE(s.rig.RunUntil([&] { return s.c().screens.Status(1, 0).value.view().find("6200.250") !=
                                          std::string_view::npos; }, 60.0));
  s.rig.RunFor(0.3);
  EXPECT_EQ(published(), "6200.250");
  const AgentMailbox::Objects snapshot = s.mailbox->Snapshot();
  EXPECT_TRUE(std::is_sorted(snapshot->begin(), snapshot->end(),
                             [](const MibObject& a, const MibObject& b) { return a.oid < b.oid; }));
}

// Polling that brings the same values again changes nothing the tables
// show: no new snapshot is built for it (only the rebuild every 10 s).
TEST(StationNotifications, PollingThatChangesNothingPublishesNothing) {
  MailboxRig s;
  s.rig.RunFor(20.0);  // every device's values in
  auto requests = [&] { return s.peer.RequestsTo(1).size() + s.peer.RequestsTo(2).size() + s.peer.RequestsTo(3).size(); };
  const std::size_t sent = requests();
  AgentMailbox::Objects last = s.mailbox->Snapshot();  // held: a new one cannot take its address
  int built = 0;
  for (int step = 0; step < 400; ++step) {
    s.rig.RunFor(0.05);
    AgentMailbox::Objects now = s.mailbox->Snapshot();
    if (now != last) ++built;
    last = std::move(now);
  }
  EXPECT_GT(requests(), sent + 10) << "no polling in the window";
  EXPECT_LE(built, 3);  // the rebuilds every 10 s (81 when every burst of polling builds one)
}

}  // namespace
}  // namespace trv::testing

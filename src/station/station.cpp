// Starting and stopping the station's publication, and its part of the
// single wait.
#include "station/station.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/console.h"
#include "station/agent_link.h"

namespace trv {

namespace {

// How fresh the snapshot the agent's thread answers from is kept: the
// devices' values change at most once a poll cycle.
constexpr int64_t kPublishIntervalNs = 250'000'000;
constexpr int64_t kRebuildAnywayNs = 10'000'000'000;
// How long the start waits for the first attempt to reach the master: an
// absent one is known at once; one that holds the connection is not
// waited for.
constexpr std::chrono::milliseconds kFirstAttemptWait{1000};

}  // namespace

Station::Station(Console& console) : c_(console) {}

Station::~Station() { Stop(); }

const char* Station::DeviceName(int device) {
  switch (device) {
    case 0: return "QBX";
    case 1: return "Unit A";
    case 2: return "Unit B";
    default: return "?";
  }
}

bool Station::InConfiguration(int device) const {
  return c_.settings.Redundant == 1 ? device >= 0 && device <= 2 : device == 1;
}

void Station::Start(const char* agentxSocket) {
  if (Running) return;
  const bool agentx = agentxSocket != nullptr && *agentxSocket != '\0';
  if (!agentx && c_.platform.systemLog == nullptr) return;  // nothing to publish to
  if (!agentx) {
    StartWithMailbox(nullptr, "");
    return;
  }
  auto mailbox = std::make_shared<AgentMailbox>();
  std::string problem;
  std::unique_ptr<AgentLink> agent = OpenAgentLink(agentxSocket, mailbox, problem);
  if (!agent) {
    StartWithMailbox(nullptr, agentxSocket);
    AgentProblem = problem;
    MasterNotice = "SNMP OFF: " + problem;
    Log(LogLevel::Warning, "SNMP publication not started: " + problem);
    std::fprintf(stderr, "trv_lk70: TRV_LK70_AGENTX: %s; monitoring goes on without SNMP\n", problem.c_str());
    return;
  }
  StartWithMailbox(mailbox, agentxSocket);
  agent_ = std::move(agent);
  const MasterState first = mailbox->WaitForFirstOutcome(kFirstAttemptWait);
  ObserveMaster();
  if (first != MasterState::Reached)
    std::fprintf(stderr,
                 "trv_lk70: TRV_LK70_AGENTX: no AgentX master answers at %s%s%s%s; monitoring goes on, SNMP "
                 "follows when it answers\n",
                 agentxSocket, AgentProblem.empty() ? "" : " (", AgentProblem.c_str(),
                 AgentProblem.empty() ? "" : ")");
}

void Station::StartWithMailbox(std::shared_ptr<AgentMailbox> mailbox, const std::string& socket) {
  Running = true;
  AgentSocket = socket;
  mailbox_ = std::move(mailbox);
  for (int d = 0; d < 3; ++d) SeenNoCommunication[d] = c_.core.NoCommunication[d];
  if (mailbox_) {
    MasterNotice = "SNMP: TRYING THE AGENTX MASTER AT " + socket;
    int64_t wake = INT64_MAX;
    PublishSnapshot(wake);
  }
  c_.serial().AddWaitSource(this);
}

void Station::Stop() {
  if (!Running) return;
  c_.serial().RemoveWaitSource(this);
  agent_.reset();
  mailbox_.reset();
  Running = false;
}

void Station::AddToWait(std::vector<pollfd>&, int64_t& wakeNs) {
  // Right before the console waits, every change of the pass is done.
  ObserveCommunication();
  ObserveIndicators();
  if (!mailbox_) return;
  const std::string notice = MasterNotice;
  ObserveMaster();
  // Row 30 is drawn at the start of a pass: a changed notice wants one now.
  if (MasterNotice != notice) wakeNs = std::min(wakeNs, c_.platform.clock.MonotonicNs() + 1);
  PublishSnapshot(wakeNs);
}

void Station::Serve(const pollfd*, std::size_t) {}

void Station::PublishSnapshot(int64_t& wakeNs) {
  const int64_t now = c_.platform.clock.MonotonicNs();
  // Building the tables costs far more than looking whether anything they
  // show has changed; a pass that changed nothing publishes nothing and
  // asks for no wake-up. Now and then they are built anyway, so that a
  // source the signature might miss is never stale for long.
  const uint64_t signature = PublishedStateSignature(c_);
  if (published_ && signature == publishedSignature_ && now - builtNs_ < kRebuildAnywayNs) return;
  if (published_ && now - publishedNs_ < kPublishIntervalNs) {
    wakeNs = std::min(wakeNs, publishedNs_ + kPublishIntervalNs);
    return;
  }
  mailbox_->Publish(std::make_shared<const std::vector<MibObject>>(PublishedObjects(c_)));
  publishedNs_ = builtNs_ = now;
  publishedSignature_ = signature;
  published_ = true;
}

void Station::Notify(uint32_t notification, std::vector<MibObject> objects) {
  if (!mailbox_) return;
  // A walk that follows the notification sees the state it tells of.
  published_ = false;
  int64_t wake = INT64_MAX;
  PublishSnapshot(wake);
  mailbox_->Post(AgentNotification{MibOidOf({mib::kNotifications, notification}), std::move(objects)});
}

void Station::ObserveMaster() {
  if (!mailbox_) return;
  for (const MasterEvent& event : mailbox_->TakeMasterEvents()) {
    const std::string why = event.detail.empty() ? "" : " (" + event.detail + ")";
    if (event.state == MasterState::Reached) {
      Log(LogLevel::Notice, std::string(MasterReachedOnce ? "SNMP: registered again with the AgentX master at "
                                                          : "SNMP: registered with the AgentX master at ") +
                                AgentSocket);
      MasterReachedOnce = true;
      MasterNotice.clear();
    } else if (event.state == MasterState::Unreachable) {
      AgentProblem = event.detail;
      Log(LogLevel::Warning, std::string(MasterReachedOnce ? "SNMP: AgentX master at " + AgentSocket + " lost"
                                                           : "SNMP: no AgentX master at " + AgentSocket) +
                                 why + "; tried again every 2 s");
      MasterNotice = "SNMP: NO AGENTX MASTER AT " + AgentSocket + " (tried again every 2 s)";
    }
  }
}

void Station::Log(LogLevel level, std::string_view line) {
  if (c_.platform.systemLog != nullptr) c_.platform.systemLog->Write(level, line);
}

}  // namespace trv

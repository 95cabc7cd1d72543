// Starting and stopping the station's publication, and its part of the
// single wait.
#include "station/station.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/command_line.h"
#include "console/console.h"
#include "platform/system_log/escaped_text.h"
#include "http/http_address.h"
#include "http/http_server.h"
#include "station/agent_link.h"
#include "station/snapshot_board.h"

namespace trv {

namespace {

// How fresh the snapshot the agent's thread answers from is kept: the
// devices' values change at most once a poll cycle.
constexpr int64_t kPublishIntervalNs = 250'000'000;
constexpr int64_t kRebuildAnywayNs = 10'000'000'000;
// With the HTTP server the snapshot carries the time it was taken, which
// readers see: it is taken again at least this often.
constexpr int64_t kHttpRebuildAnywayNs = 1'000'000'000;
// How long the start waits for the first attempt to reach the master: an
// absent one is known at once; one that holds the connection is not
// waited for.
constexpr std::chrono::milliseconds kFirstAttemptWait{1000};
// A single device's turns follow one another without another device's
// between them: a pause this long between two of its requests is the idle
// end of a cycle.
constexpr int64_t kTurnGapNs = 2'000'000'000;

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
  return c_.settings.Redundant() == 1 ? device >= 0 && device <= 2 : device == 1;
}

void Station::Start(const char* agentxSocket) {
  if (running_) return;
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
    agentProblem_ = problem;
    masterNotice_ = "SNMP OFF: " + problem;
    Log(LogLevel::Warning, "SNMP publication not started: " + problem);
    std::fprintf(stderr, "trv_lk70: TRV_LK70_AGENTX: %s; monitoring goes on without SNMP\n",
                 EscapedText(problem).c_str());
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
                 EscapedText(agentxSocket).c_str(), agentProblem_.empty() ? "" : " (",
                 EscapedText(agentProblem_).c_str(), agentProblem_.empty() ? "" : ")");
}

void Station::StartWithMailbox(std::shared_ptr<AgentMailbox> mailbox, const std::string& socket) {
  running_ = true;
  agentSocket_ = socket;
  mailbox_ = std::move(mailbox);
  for (int d = 0; d < 3; ++d) seenNoCommunication_[d] = c_.devices.At(d).NoCommunication();
  if (mailbox_) {
    masterNotice_ = "SNMP: TRYING THE AGENTX MASTER AT " + socket;
    int64_t wake = INT64_MAX;
    PublishSnapshot(wake);
  }
  c_.platform.wait.AddWaitSource(this);
}

bool Station::StartHttp(const char* value) {
  if (value == nullptr || *value == '\0') return false;
  HttpAddress address;
  std::string problem;
  if (!ReadHttpAddress(value, address, problem)) {
    httpProblem_ = problem;
    std::fprintf(stderr, "trv_lk70: TRV_LK70_HTTP: %s; monitoring goes on without HTTP\n", problem.c_str());
    return false;
  }
  HttpSite site;
  site.dataDir = c_.platform.dataDir;
  site.version = ProgramVersion();
  if (std::optional<PsfFont> font = PsfFont::Load(kDefaultFontPath)) site.font = std::make_shared<const PsfFont>(*font);
  std::shared_ptr<SnapshotBoard> board = StartWithBoard();
  std::unique_ptr<HttpServer> server = StartHttpServer(address, site, board, HttpLimits{}, problem);
  if (!server) {
    board_.reset();
    httpProblem_ = problem;
    Log(LogLevel::Warning, "HTTP not started: " + problem);
    std::fprintf(stderr, "trv_lk70: TRV_LK70_HTTP: %s; monitoring goes on without HTTP\n", problem.c_str());
    return false;
  }
  http_ = std::move(server);
  httpUrl_ = "http://" + address.text + "/";
  if (!address.loopback) {
    // A station network reaches this one: say so where the operator and the
    // station's staff look.
    Log(LogLevel::Notice, "HTTP: serving the console's state to the network at " + httpUrl_);
    std::fprintf(stderr, "trv_lk70: HTTP: serving the console's state to the network at %s\n", httpUrl_.c_str());
  } else {
    Log(LogLevel::Info, "HTTP: serving the console's state at " + httpUrl_);
  }
  return true;
}

std::shared_ptr<SnapshotBoard> Station::StartWithBoard() {
  if (!running_) StartWithMailbox(mailbox_, agentSocket_);
  board_ = std::make_shared<SnapshotBoard>(true);
  answeredAsk_ = 0;
  published_ = false;
  int64_t wake = INT64_MAX;
  PublishSnapshot(wake);
  return board_;
}

void Station::Stop() {
  if (!running_) return;
  c_.platform.wait.RemoveWaitSource(this);
  agent_.reset();
  mailbox_.reset();
  http_.reset();
  if (board_) board_->Close();
  board_.reset();
  snapshot_.reset();
  running_ = false;
}

void Station::AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) {
  // Right before the console waits, every change of the pass is done.
  ObserveCommunication();
  ObserveIndicators();
  ObserveRefusals();
  ObserveLineConfirmation();
  for (const RefusalReport& r : refusals_)
    if (r.unlogged > 0) wakeNs = std::min(wakeNs, r.loggedNs + kRefusalLogIntervalNs);
  // A new screen starts its poll cycle afresh: the cycle it cut short is
  // not measured.
  if (c_.core.ScreenId() != cycleScreen_) {
    cycleScreen_ = c_.core.ScreenId();
    cycleStartNs_ = 0;
  }
  if (mailbox_) {
    const std::string notice = masterNotice_;
    ObserveMaster();
    // Row 30 is drawn at the start of a pass: a changed notice wants one now.
    if (masterNotice_ != notice) wakeNs = std::min(wakeNs, c_.platform.clock.MonotonicNs() + 1);
  }
  if (mailbox_ || board_) PublishSnapshot(wakeNs);
  // An HTTP reader's ask, or a new follower of the live screen, wakes the
  // wait; the answer is published at the end of the pass it starts.
  if (board_ && board_->WakeFd() >= 0) fds.push_back(pollfd{board_->WakeFd(), POLLIN, 0});
}

void Station::Serve(const pollfd*, std::size_t) {}

void Station::PublishSnapshot(int64_t& wakeNs) {
  const int64_t now = c_.platform.clock.MonotonicNs();
  // Whoever follows every change: the agent's thread answers from the
  // latest objects at any time; a reader of the live screen sees the
  // screen, the counters and the time. HTTP's other readers ask for a
  // snapshot when they need one, and have it at this pass: while no one
  // follows or asks, nothing is looked at or taken for them.
  uint64_t asked = answeredAsk_;
  bool following = false;
  if (board_) {
    board_->DrainWake();
    asked = board_->Asked();
    following = board_->Followed();
  }
  const bool answer = asked != answeredAsk_;
  if (!answer && published_ && !mailbox_ && !following) return;
  // Building the tables costs far more than looking whether anything they
  // show has changed; a pass that changed nothing publishes nothing and
  // asks for no wake-up. Now and then they are built anyway, so that a
  // source the signature might miss is never stale for long. A follower
  // of the live screen sees more (the screen, the request counters, the
  // time), so with one the signature covers those too.
  const uint64_t objectsSignature = PublishedStateSignature(c_);
  const uint64_t signature = following ? StationSnapshotSignature(c_, objectsSignature) : objectsSignature;
  const int64_t rebuildAnyway = following ? kHttpRebuildAnywayNs : kRebuildAnywayNs;
  if (!answer) {
    if (published_ && following == publishedFollowing_ && signature == publishedSignature_ &&
        now - builtNs_ < rebuildAnyway)
      return;
    if (published_ && now - publishedNs_ < kPublishIntervalNs) {
      wakeNs = std::min(wakeNs, publishedNs_ + kPublishIntervalNs);
      return;
    }
  }
  // One snapshot for every reader: the agent's thread sees its objects.
  // With HTTP the counters change at every request, the tables far less
  // often: they are built again only when what they show changed (and now
  // and then anyway, as above).
  const bool sameObjects = published_ && snapshot_ && objectsSignature == objectsSignature_ &&
                           now - objectsBuiltNs_ < kRebuildAnywayNs;
  snapshot_ = TakeStationSnapshot(c_, snapshot_.get(), screenGeneration_, sameObjects, &screenCopies_);
  if (!sameObjects) objectsBuiltNs_ = now;
  objectsSignature_ = objectsSignature;
  if (mailbox_) mailbox_->Publish(AgentMailbox::Objects(snapshot_, &snapshot_->objects));
  if (board_ && (following || answer || !published_)) board_->Publish(snapshot_, asked);
  answeredAsk_ = asked;
  publishedNs_ = builtNs_ = now;
  publishedSignature_ = signature;
  publishedFollowing_ = following;
  published_ = true;
}

void Station::FrameSent() { awaiting_ = -1; }

void Station::RequestSent(int device) {
  if (device < 0 || device > 2) return;
  awaiting_ = device;
  ++counters_[device].requests;
  const int64_t now = c_.platform.clock.MonotonicNs();
  const int first = c_.settings.Redundant() == 1 ? 0 : 1;
  const bool turnStarts = device != lastPolled_ || now - lastRequestNs_ >= kTurnGapNs;
  if (device == first && turnStarts) {
    if (cycleStartNs_ != 0) pollCycleNs_ = now - cycleStartNs_;
    cycleStartNs_ = now;
  }
  lastPolled_ = device;
  lastRequestNs_ = now;
}

void Station::ReplyTaken() {
  if (awaiting_ >= 0) ++counters_[awaiting_].replies;
  awaiting_ = -1;
}

void Station::RequestTimedOut() {
  if (awaiting_ >= 0) ++counters_[awaiting_].timeouts;
  awaiting_ = -1;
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
      Log(LogLevel::Notice, std::string(masterReachedOnce_ ? "SNMP: registered again with the AgentX master at "
                                                           : "SNMP: registered with the AgentX master at ") +
                                agentSocket_);
      masterReachedOnce_ = true;
      masterNotice_.clear();
    } else if (event.state == MasterState::Unreachable) {
      agentProblem_ = event.detail;
      Log(LogLevel::Warning, std::string(masterReachedOnce_ ? "SNMP: AgentX master at " + agentSocket_ + " lost"
                                                            : "SNMP: no AgentX master at " + agentSocket_) +
                                 why + "; tried again every 2 s");
      masterNotice_ = "SNMP: NO AGENTX MASTER AT " + agentSocket_ + " (tried again every 2 s)";
    }
  }
}

void Station::Log(LogLevel level, std::string_view line) {
  if (c_.platform.systemLog != nullptr) c_.platform.systemLog->Write(level, line);
}

}  // namespace trv

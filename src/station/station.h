// The station's view of the console: status and faults published to the
// host's SNMP daemon (an AgentX subagent) and to the system log.
//
// The subsystem only reads the console's state (field texts, the
// communication state, the fault log); it never changes it. The places
// where a fault is recorded or a command is sent call the event operations
// below; changes of the communication state are found by comparing it at
// each wait with what was last seen, so the places that change it need no
// call of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bounded_text.h"
#include "station/mib_objects.h"
#include "station/station_snapshot.h"
#include "platform/system_log/system_log.h"
#include "platform/wait/wait_source.h"

namespace trv {

struct Console;
struct FaultRecord;
class AgentLink;
class AgentMailbox;
class HttpServer;
class SnapshotBoard;

class Station : public WaitSource {
 public:
  explicit Station(Console& console);
  ~Station() override;
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Begins publication: to the platform's system log, if it has one, and,
  // when agentxSocket names the master's AgentX socket, over SNMP.
  // Nothing of this runs when neither is given. A socket that is refused or
  // where no master answers is said on standard error; monitoring goes on.
  void Start(const char* agentxSocket);
  // Publication over a mailbox with no SNMP engine behind it: what the
  // agent's thread would see (for tests and benchmarks).
  void StartWithMailbox(std::shared_ptr<AgentMailbox> mailbox, const std::string& socket);
  // Begins serving HTTP at the address TRV_LK70_HTTP gives (null or empty:
  // none). An address that is not this host's loopback is named on
  // standard error and in the system log; one that cannot be used is said
  // on standard error, and monitoring goes on without HTTP. Returns whether
  // the server runs.
  bool StartHttp(const char* address);
  // The board the HTTP server reads (for tests and benchmarks: a reader
  // without a server behind it).
  std::shared_ptr<SnapshotBoard> StartWithBoard();
  void Stop();

  // ---- Events, called where they happen ----
  // A fault record was added (device 0..2, its status field).
  void FaultRecorded(const FaultRecord& record, int device, int field);
  // The operator cleared the whole fault log (F9); records is how many it held.
  void FaultLogCleared(std::size_t records);
  // The operator's command in CommandFrame has gone out.
  void CommandSent();
  // Its acknowledgement: accepted with the value now in force, or refused.
  // device: the device whose field the command changed (-1: the one selected).
  void CommandAnswered(bool accepted, std::string_view answer, int device = -1);
  // No answer came before the time-out.
  void CommandUnanswered(int device = -1);
  // A reply of the device was refused for an invalid or over-long value.
  // The system log hears of it at most once a minute per device: the count
  // since the last line, and one of them as an example.
  void ReplyRefused(int device, std::string_view reply);
  static constexpr int64_t kRefusalLogIntervalNs = 60'000'000'000;
  // A terminal-mode line went out; a reply to one came back.
  void TerminalLineSent(std::string_view line);
  void TerminalReplyReceived(std::string_view reply);
  // The line's traffic, for the counters: any frame went out; a poll
  // request from the catalogue went to a device; the frame in flight was
  // answered, or timed out.
  void FrameSent();
  void RequestSent(int device);
  void ReplyTaken();
  void RequestTimedOut();

  // Reports every device whose communication state changed since the last
  // look (lost, or answering again).
  void ObserveCommunication();
  // Reports every indicator that read "FLT" at the last look and reads
  // something else now (the fault cleared on the equipment).
  void ObserveIndicators();
  // Reports the master's changes the agent's thread saw (reached, lost,
  // reached again) and keeps the notice for row 30 while it is not reached.
  void ObserveMaster();

  // ---- The single wait ----
  void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) override;
  void Serve(const pollfd* fds, std::size_t count) override;

  // Writes the refusals held back once their minute is over.
  void ObserveRefusals();
  // Logs a network server's confirmation of other line settings than were
  // asked, once per change.
  void ObserveLineConfirmation();

  // ---- What others read ----
  bool Running() const { return running_; }
  // What row 30 says while SNMP was asked for and the master is not
  // reached; empty otherwise.
  const std::string& MasterNotice() const { return masterNotice_; }
  // The last identification a device gave while it answered (its status
  // text turns to "No Communication " when it stops).
  const BoundedText<18>& LastIdentification(int device) const { return lastIdentification_[device]; }
  // Counts since start, published with the snapshot.
  const DeviceCounters& Counters(int device) const { return counters_[device]; }
  uint64_t FaultRecordsWritten() const { return faultRecordsWritten_; }
  // The last complete poll cycle: from one start of the first device's turn
  // to the next (0: none yet).
  int64_t PollCycleNs() const { return pollCycleNs_; }

  // The equipment name of a device as the fault log writes it.
  static const char* DeviceName(int device);
  // Whether a device belongs to the configuration in use.
  bool InConfiguration(int device) const;

 private:
  void Log(LogLevel level, std::string_view line);
  void Notify(uint32_t notification, std::vector<MibObject> objects);
  // A fresh snapshot for the agent's thread and a follower of the live
  // screen, at most every kPublishIntervalNs (a change within that
  // interval is published at its end, wakeNs), and for each HTTP reader's
  // ask at once.
  void PublishSnapshot(int64_t& wakeNs);
  Console& c_;
  bool running_ = false;
  // The communication state as last seen, and the last identification each
  // device gave while it answered.
  bool seenNoCommunication_[3] = {true, true, true};
  BoundedText<18> lastIdentification_[3];
  // Why the SNMP side is not running, when it was asked for and failed.
  std::string agentProblem_;
  // The AgentX socket asked for, as given.
  std::string agentSocket_;
  std::string masterNotice_;
  bool masterReachedOnce_ = false;
  // Indicators that read "FLT" at the last look, by device and place - 1.
  bool seenFault_[3][13] = {};
  // Refusals not yet in the system log, per device, with their example and
  // the time of the last line written.
  struct RefusalReport {
    uint32_t unlogged = 0;
    std::string example;
    int64_t loggedNs = INT64_MIN;
  } refusals_[3];
  std::string seenLineMismatch_;
  DeviceCounters counters_[3];
  uint64_t faultRecordsWritten_ = 0;
  int64_t pollCycleNs_ = 0;
  // Where the HTTP server listens (http://ADDRESS/), or why it does not.
  std::string httpUrl_;
  std::string httpProblem_;
  std::shared_ptr<AgentMailbox> mailbox_;
  std::unique_ptr<AgentLink> agent_;
  std::shared_ptr<SnapshotBoard> board_;
  std::unique_ptr<HttpServer> http_;
  std::shared_ptr<const StationSnapshot> snapshot_;
  uint64_t screenGeneration_ = 0;
  ScreenCopies screenCopies_;
  // The request in flight (-1: none, or not a poll request) and where the
  // poll cycle stands.
  int awaiting_ = -1;
  int lastPolled_ = -1;
  int64_t lastRequestNs_ = 0;
  int64_t cycleStartNs_ = 0;
  int cycleScreen_ = -1;
  int64_t publishedNs_ = 0;
  int64_t builtNs_ = 0;
  uint64_t publishedSignature_ = 0;  // the signature of the snapshot (with a follower, StationSnapshotSignature)
  uint64_t objectsSignature_ = 0;    // PublishedStateSignature when its objects were taken
  int64_t objectsBuiltNs_ = 0;       // when the MIB's objects were last built, not copied
  bool published_ = false;
  bool publishedFollowing_ = false;  // whether the last snapshot was taken for a follower of the live screen
  uint64_t answeredAsk_ = 0;         // the HTTP readers' last ask answered
};

}  // namespace trv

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

#include "core/bounded_text.h"
#include "platform/system_log/system_log.h"
#include "platform/wait/wait_source.h"

namespace trv {

struct Console;
struct FaultRecord;
class AgentLink;

class Station : public WaitSource {
 public:
  explicit Station(Console& console);
  ~Station() override;
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Begins publication: to the platform's system log, if it has one, and,
  // when agentxSocket names the master's AgentX socket, over SNMP.
  // Nothing of this runs when neither is given.
  void Start(const char* agentxSocket);
  void Stop();

  // ---- Events, called where they happen ----
  // A fault record was added (device 0..2, its status field).
  void FaultRecorded(const FaultRecord& record, int device, int field);
  // The operator's command in CommandFrame has gone out.
  void CommandSent();
  // Its acknowledgement: accepted with the value now in force, or refused.
  void CommandAnswered(bool accepted, std::string_view answer);
  // No answer came before the time-out.
  void CommandUnanswered();
  // A terminal-mode line went out; a reply to one came back.
  void TerminalLineSent(std::string_view line);
  void TerminalReplyReceived(std::string_view reply);

  // Reports every device whose communication state changed since the last
  // look (lost, or answering again).
  void ObserveCommunication();

  // ---- The single wait ----
  void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) override;
  void Serve(const pollfd* fds, std::size_t count) override;

  // ---- State ----
  bool Running = false;
  // The communication state as last seen, and the last identification each
  // device gave while it answered (the status text turns to "No
  // Communication " when it stops).
  bool SeenNoCommunication[3] = {true, true, true};
  BoundedText<18> LastIdentification[3];
  // Why the SNMP side is not running, when it was asked for and failed.
  std::string AgentProblem;

  // The equipment name of a device as the fault log writes it.
  static const char* DeviceName(int device);
  // Whether a device belongs to the configuration in use.
  bool InConfiguration(int device) const;

 private:
  void Log(LogLevel level, std::string_view line);
  Console& c_;
  std::unique_ptr<AgentLink> agent_;
};

}  // namespace trv

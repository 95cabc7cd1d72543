// The AgentX subagent on a thread of its own. Every call into net-snmp
// happens there, from set-up to shut-down, so a master that accepts the
// connection but never answers (net-snmp's subagent waits for its answers
// synchronously) holds this thread only, never the console's.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "station/agent_link.h"

namespace trv {

class AgentThread {
 public:
  // The running thread's handle: its end asks the thread to stop and waits
  // a bounded time for it (a master that holds the thread must not hold the
  // console's end; the thread then finishes on its own).
  static AgentLink* Start(const std::string& socket, std::shared_ptr<AgentMailbox> mailbox, std::string& problem);

  AgentThread(std::string socket, std::shared_ptr<AgentMailbox> mailbox)
      : socket_(std::move(socket)), mailbox_(std::move(mailbox)) {}
  void Run();

 private:
  bool StartLibrary(std::string& problem);
  void ServeUntilStopped();
  void SendNotifications();
  void ReportState();
  void StopLibrary();

  const std::string socket_;
  const std::shared_ptr<AgentMailbox> mailbox_;
  // The library's last message, written only on the agent's thread.
  std::string lastMessage_;
  bool libraryStarted_ = false;
  netsnmp_session* boundSession_ = nullptr;
  unsigned pingAlarm_ = 0;
  // The state last reported (the mailbox is told only of changes).
  bool reported_ = false;
  bool reportedOpen_ = false;
};

}  // namespace trv

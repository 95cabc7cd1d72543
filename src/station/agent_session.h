// The AgentX subagent session with the host's snmpd, on net-snmp's agent
// library: registration of our subtree, answers from a snapshot of the
// published objects, notifications, and its part of the console's single
// wait.
//
// net-snmp keeps its agent state in the library, so there is one session
// per process at most.
#pragma once

#include <poll.h>
#include <sys/select.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "station/mib_objects.h"

namespace trv {

class AgentSession {
 public:
  using Snapshot = std::function<std::vector<MibObject>()>;

  // Sets the library up for a quiet subagent (no configuration files, no
  // persistent state, no signals, no output) and tries to reach the master
  // at once; an absent master is tried again every few seconds from the
  // wait. Returns null (with the reason in problem) when the socket is not
  // one this console accepts or a session already exists.
  static std::unique_ptr<AgentSession> Open(const std::string& socket, Snapshot snapshot, std::string& problem);
  ~AgentSession();
  AgentSession(const AgentSession&) = delete;
  AgentSession& operator=(const AgentSession&) = delete;

  // The session's descriptors and next timer; nowNs on the monotonic clock
  // the wait uses.
  void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs, int64_t nowNs);
  // Reads what is ready and runs due timers (reconnection, pings). Never
  // waits for the master, except for the short bounded answer to a
  // registration or ping from a master that has accepted the connection.
  void Serve(const pollfd* fds, std::size_t count);
  // An SNMPv2 notification with its objects, forwarded by the master to its
  // trap sinks (dropped while no master is there).
  void Notify(const MibOid& notification, const std::vector<MibObject>& objects);

  // The last message of the library (for diagnosis; never printed).
  const std::string& LastLibraryMessage() const { return lastMessage_; }

  // Whether a socket text names a unix socket or a loopback TCP address.
  static bool AcceptableSocket(const std::string& socket);

 private:
  explicit AgentSession(Snapshot snapshot) : snapshot_(std::move(snapshot)) {}
  Snapshot snapshot_;
  std::string lastMessage_;
  bool libraryStarted_ = false;
  friend struct AgentSessionAccess;
};

}  // namespace trv

// The station's link to the host's snmpd: an AgentX subagent session.
//
// The session lives in a module of its own (trv_lk70_agentx.so, built from
// src/station/agentx/ on net-snmp's agent library), loaded only when
// TRV_LK70_AGENTX asks for it: without it the console maps none of
// net-snmp, so its memory and start-up stay as they are.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "station/mib_objects.h"

namespace trv {

class AgentLink {
 public:
  using Snapshot = std::function<std::vector<MibObject>()>;
  virtual ~AgentLink() = default;
  // The session's descriptors and next timer; nowNs on the monotonic clock
  // the wait uses.
  virtual void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs, int64_t nowNs) = 0;
  // Reads what is ready and runs due timers (reconnection, pings). Never
  // waits for an absent or restarted master; one that accepts connections
  // but does not answer is waited for (net-snmp's subagent waits for its
  // answers synchronously): 0.5 s per ping, the library's own 1 s with
  // five retries when it opens a session.
  virtual void Serve(const pollfd* fds, std::size_t count) = 0;
  // An SNMPv2 notification with its objects, forwarded by the master to its
  // trap sinks (dropped while no master is there).
  virtual void Notify(const MibOid& notification, const std::vector<MibObject>& objects) = 0;
  // The library's last message (for diagnosis; never printed).
  virtual std::string LastLibraryMessage() const = 0;
};

// Whether a socket text names a unix socket or a loopback TCP address
// (AgentX carries no security, and a remote master would make the connect
// wait on the network).
bool AcceptableAgentXSocket(const std::string& socket);

// Loads the module and opens the session (null, with the reason in
// problem, when the socket is not acceptable or the module cannot be
// loaded). An absent master is no failure: it is tried again from the wait.
std::unique_ptr<AgentLink> OpenAgentLink(const std::string& socket, AgentLink::Snapshot snapshot,
                                         std::string& problem);

// The module's entry point.
extern "C" {
using OpenAgentXSessionFunction = AgentLink* (*)(const std::string& socket, AgentLink::Snapshot snapshot,
                                                  std::string& problem);
}
constexpr const char* kAgentXModuleName = "trv_lk70_agentx.so";
constexpr const char* kAgentXEntryName = "trv_lk70_open_agentx_session";

}  // namespace trv

// The station's link to the host's snmpd: an AgentX subagent session.
//
// The session lives in a module of its own (trv_lk70_agentx.so, built from
// src/station/agentx/ on net-snmp's agent library), loaded only when
// TRV_LK70_AGENTX asks for it: without it the console maps none of
// net-snmp, so its memory and start-up stay as they are. Everything of
// net-snmp runs on the module's own thread; the console's thread never
// calls into it.
#pragma once

#include <memory>
#include <string>

#include "station/agent_mailbox.h"

namespace trv {

// The running agent: net-snmp on a thread of its own, which talks to the
// console only through the mailbox. Destroying it stops that thread (a
// master that holds it delays the end by at most its time-out).
class AgentLink {
 public:
  virtual ~AgentLink() = default;
};

// Whether a socket text names a unix socket or a loopback TCP address
// (AgentX carries no security, and a remote master would make the connect
// wait on the network).
bool AcceptableAgentXSocket(const std::string& socket);

// Loads the module and opens the session (null, with the reason in
// problem, when the socket is not acceptable or the module cannot be
// loaded). An absent master is no failure: the agent's thread tries again.
std::unique_ptr<AgentLink> OpenAgentLink(const std::string& socket, std::shared_ptr<AgentMailbox> mailbox,
                                         std::string& problem);

// The module's entry point.
extern "C" {
using OpenAgentXSessionFunction = AgentLink* (*)(const std::string& socket, std::shared_ptr<AgentMailbox> mailbox,
                                                  std::string& problem);
}
constexpr const char* kAgentXModuleName = "trv_lk70_agentx.so";
constexpr const char* kAgentXEntryName = "trv_lk70_open_agentx_session";

}  // namespace trv

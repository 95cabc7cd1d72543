// net-snmp's agent library set up as an AgentX subagent that never
// disturbs the console: it reads no configuration or persistent files of
// the host, loads no MIB files, runs its timers from the agent thread's
// wait instead of SIGALRM, and hands every message it would print to a
// callback that keeps the last one.
//
// net-snmp keeps its agent state in the library, so there is one session
// per process at most.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <string>

namespace trv {

constexpr const char* kAgentAppName = "trv_lk70";

// Everything before init_agent: the role, the socket, the files it must
// not touch, where its messages go (kept in lastMessage, which must outlive
// the library).
void ConfigureAgentLibrary(const std::string& socket, std::string* lastMessage);
// init_agent sets its own AgentX defaults (a ping every 15 s); ours go
// again after it.
void ApplyAgentXTimers();
// Gives each new session to the master our bound on its waits and its
// ping interval; tuned is the session last bounded, pingAlarm the alarm of
// its ping (0: none yet).
void BoundMasterSession(netsnmp_session*& tuned, unsigned& pingAlarm);
// Whether a session to the master is open now.
bool MasterSessionOpen();
// Undoes ConfigureAgentLibrary's callback (before the library shuts down,
// which would free its argument).
void ForgetLibraryMessages(std::string* lastMessage);

}  // namespace trv

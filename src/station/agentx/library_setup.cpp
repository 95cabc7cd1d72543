#include "station/agentx/library_setup.h"

#include <net-snmp/agent/net-snmp-agent-includes.h>

// The subagent's session to the master: exported by net-snmp's agent
// library, though not declared in its headers. The library opens it with
// its general defaults (1 s, 5 retries); each new one is given our bound.
extern "C" netsnmp_session* main_session;
// The library's check of an open session (a ping, and on no answer the
// session closed and tried again), exported the same way.
extern "C" void agentx_check_session(unsigned int clientreg, void* clientarg);

namespace trv {

namespace {

// How often the subagent tries again to reach a master that is gone (a
// master that ends or restarts closes the socket, which is seen at once).
constexpr int kPingSeconds = 2;
// How long an open session may be silent before the master is pinged: a
// ping only finds a master that hangs with the socket open, and each costs
// the agent's thread a round trip through the library (about 0.1 ms of
// CPU). Any request of the master puts the ping off as well.
constexpr int kOpenSessionPingSeconds = 10;
// The longest a ping or registration of an open session waits for a master
// that accepted the connection but does not answer (microseconds), with no
// retry. (The Open of a new session keeps the library's fixed budget.)
constexpr int kMasterTimeoutUs = 500000;

int KeepLibraryMessage(int, int, void* serverarg, void* clientarg) {
  const auto* message = static_cast<const snmp_log_message*>(serverarg);
  auto* kept = static_cast<std::string*>(clientarg);
  if (message != nullptr && message->msg != nullptr && kept != nullptr) {
    kept->assign(message->msg);
    while (!kept->empty() && (kept->back() == '\n' || kept->back() == '\r')) kept->pop_back();
  }
  return SNMPERR_SUCCESS;
}

}  // namespace

void ConfigureAgentLibrary(const std::string& socket, std::string* lastMessage) {
  // Every message of the library goes to the callback, none to a stream:
  // the screen owns the terminal.
  snmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, KeepLibraryMessage, lastMessage);
  netsnmp_register_loghandler(NETSNMP_LOGHANDLER_CALLBACK, LOG_DEBUG);

  netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_ROLE, 1);  // subagent
  netsnmp_ds_set_string(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_X_SOCKET, socket.c_str());
  ApplyAgentXTimers();
  netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_NO_ROOT_ACCESS, 1);
  // Timers from our wait, not from SIGALRM.
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_ALARM_DONT_USE_SIG, 1);
  // Nothing of the host's snmp.conf, no persistent files, no MIB files.
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_NO_TOKEN_WARNINGS, 1);
  netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIBDIRS, "/nonexistent-trv-lk70-mibs");
  // The library still looks for (and would create) a folder of TLS
  // certificate indexes there: a path under /dev/null can never be made.
  netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PERSISTENT_DIR, "/dev/null/trv_lk70");
}

void ApplyAgentXTimers() {
  netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_PING_INTERVAL, kPingSeconds);
  netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_TIMEOUT, kMasterTimeoutUs);
  netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_RETRIES, 0);
}

void BoundMasterSession(netsnmp_session*& tuned, unsigned& pingAlarm) {
  if (main_session == nullptr) {
    tuned = nullptr;
    return;
  }
  if (main_session != tuned) {
    tuned = main_session;
    main_session->timeout = kMasterTimeoutUs;
    main_session->retries = 0;
  }
  // The library keeps the ping's alarm in the session's securityModel and
  // registers it with the retry interval whenever it opens a session: the
  // open session's is put in its place, kept where the library looks for
  // it (it unregisters it when the session closes).
  const int alarm = main_session->securityModel;
  if (alarm == SNMP_DEFAULT_SECMODEL || static_cast<unsigned>(alarm) == pingAlarm) return;
  snmp_alarm_unregister(static_cast<unsigned>(alarm));
  pingAlarm = snmp_alarm_register(kOpenSessionPingSeconds, SA_REPEAT, agentx_check_session, main_session);
  main_session->securityModel = pingAlarm != 0 ? static_cast<int>(pingAlarm) : SNMP_DEFAULT_SECMODEL;
}

bool MasterSessionOpen() { return main_session != nullptr; }

void ForgetLibraryMessages(std::string* lastMessage) {
  snmp_unregister_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, KeepLibraryMessage, lastMessage, 1);
}

}  // namespace trv

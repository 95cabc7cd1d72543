// net-snmp's agent library as an AgentX subagent inside the console's
// single wait.
//
// The library is set up so that it never disturbs the console: it reads no
// configuration or persistent files of the host, loads no MIB files, runs
// its timers from our wait instead of SIGALRM, and hands every message it
// would print to a callback that keeps the last one. Reconnection to a
// master that is absent or restarted is the library's AgentX ping timer
// (every kPingSeconds), run from the wait.
//
// This file is the module trv_lk70_agentx.so, loaded only when
// TRV_LK70_AGENTX is set. net-snmp keeps its agent state in the library,
// so there is one session per process at most.
#include "station/agent_link.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>
#include <net-snmp/library/large_fd_set.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace trv {

namespace {

constexpr const char* kAppName = "trv_lk70";
// How often the subagent pings the master, and tries again to reach one
// that is gone.
constexpr int kPingSeconds = 2;
// The longest a ping or registration of an open session waits for a master
// that accepted the connection but does not answer (microseconds), with no
// retry. (The Open of a new session keeps the library's fixed budget.)
constexpr int kMasterTimeoutUs = 500000;

// net-snmp's agent state is process-wide: one session at a time.
bool sessionExists = false;

}  // namespace
}  // namespace trv

// The subagent's session to the master: exported by net-snmp's agent
// library, though not declared in its headers. The library opens it with
// its general defaults (1 s, 5 retries); each new one is given our bound.
extern "C" netsnmp_session* main_session;

namespace trv {
namespace {

void BoundMasterSession(netsnmp_session*& tuned) {
  if (main_session == tuned) return;
  tuned = main_session;
  if (main_session == nullptr) return;
  main_session->timeout = kMasterTimeoutUs;
  main_session->retries = 0;
}

int KeepLibraryMessage(int, int, void* serverarg, void* clientarg) {
  const auto* message = static_cast<const snmp_log_message*>(serverarg);
  auto* kept = static_cast<std::string*>(clientarg);
  if (message != nullptr && message->msg != nullptr && kept != nullptr) {
    kept->assign(message->msg);
    while (!kept->empty() && (kept->back() == '\n' || kept->back() == '\r')) kept->pop_back();
  }
  return SNMPERR_SUCCESS;
}

MibOid ToMibOid(const oid* name, std::size_t length) {
  MibOid out;
  out.reserve(length);
  for (std::size_t k = 0; k < length; ++k)
    out.push_back(name[k] > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(name[k]));
  return out;
}

std::vector<oid> ToNetSnmpOid(const MibOid& in) { return std::vector<oid>(in.begin(), in.end()); }

void SetValue(netsnmp_variable_list* vb, const MibObject& object) {
  switch (object.type) {
    case MibObject::Type::Integer: {
      const long value = object.number;
      snmp_set_var_typed_value(vb, ASN_INTEGER, &value, sizeof(value));
      break;
    }
    case MibObject::Type::Gauge: {
      const u_long value = object.number < 0 ? 0 : static_cast<u_long>(object.number);
      snmp_set_var_typed_value(vb, ASN_GAUGE, &value, sizeof(value));
      break;
    }
    case MibObject::Type::Text:
      snmp_set_var_typed_value(vb, ASN_OCTET_STR, object.text.data(), object.text.size());
      break;
    case MibObject::Type::Oid: {
      const std::vector<oid> value = ToNetSnmpOid(object.oidValue);
      snmp_set_var_typed_value(vb, ASN_OBJECT_ID, value.data(), value.size() * sizeof(oid));
      break;
    }
  }
}

bool Before(const MibObject& object, const MibOid& name) { return object.oid < name; }


class AgentSession : public AgentLink {
 public:
  static AgentSession* Open(const std::string& socket, Snapshot snapshot, std::string& problem);
  ~AgentSession() override;
  void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs, int64_t nowNs) override;
  void Serve(const pollfd* fds, std::size_t count) override;
  void Notify(const MibOid& notification, const std::vector<MibObject>& objects) override;
  std::string LastLibraryMessage() const override { return lastMessage_; }

 private:
  explicit AgentSession(Snapshot snapshot) : snapshot_(std::move(snapshot)) {}
  static int Handle(netsnmp_mib_handler* handler, netsnmp_handler_registration*,
                    netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests);
  Snapshot snapshot_;
  std::string lastMessage_;
  bool libraryStarted_ = false;
  netsnmp_session* boundSession_ = nullptr;
};

}  // namespace

int AgentSession::Handle(netsnmp_mib_handler* handler, netsnmp_handler_registration*,
                         netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
  auto* session = static_cast<AgentSession*>(handler->myvoid);
  if (session == nullptr || !session->snapshot_) return SNMP_ERR_GENERR;
  const std::vector<MibObject> objects = session->snapshot_();
  for (netsnmp_request_info* request = requests; request != nullptr; request = request->next) {
    if (request->processed) continue;
    netsnmp_variable_list* vb = request->requestvb;
    const MibOid name = ToMibOid(vb->name, vb->name_length);
    if (reqinfo->mode == MODE_GET) {
      const auto at = std::lower_bound(objects.begin(), objects.end(), name, Before);
      if (at != objects.end() && at->oid == name)
        SetValue(vb, *at);
      else
        netsnmp_set_request_error(reqinfo, request, SNMP_NOSUCHINSTANCE);
    } else if (reqinfo->mode == MODE_GETNEXT) {
      const auto at = std::upper_bound(objects.begin(), objects.end(), name,
                                       [](const MibOid& n, const MibObject& o) { return n < o.oid; });
      // Past our last object the request stays unanswered, so the agent
      // goes on to the next subtree.
      if (at == objects.end()) continue;
      const std::vector<oid> next = ToNetSnmpOid(at->oid);
      snmp_set_var_objid(vb, next.data(), next.size());
      SetValue(vb, *at);
    }
  }
  return SNMP_ERR_NOERROR;
}

AgentSession* AgentSession::Open(const std::string& socket, Snapshot snapshot, std::string& problem) {
  if (sessionExists) {
    problem = "an AgentX session is already open";
    return nullptr;
  }
  std::unique_ptr<AgentSession> session(new AgentSession(std::move(snapshot)));

  // Every message of the library goes to the callback, none to a stream:
  // the screen owns the terminal.
  snmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, KeepLibraryMessage, &session->lastMessage_);
  netsnmp_register_loghandler(NETSNMP_LOGHANDLER_CALLBACK, LOG_DEBUG);

  netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_ROLE, 1);  // subagent
  netsnmp_ds_set_string(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_X_SOCKET, socket.c_str());
  netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_PING_INTERVAL, kPingSeconds);
  netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_TIMEOUT, kMasterTimeoutUs);
  netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_RETRIES, 0);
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

  // A master that goes away between a wait and a write must not end the
  // console through SIGPIPE; a write to it then fails with EPIPE instead.
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);

  sessionExists = true;
  session->libraryStarted_ = true;
  init_agent(kAppName);
  // init_agent sets its own AgentX defaults (a ping every 15 s); ours are
  // set again after it.
  netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_PING_INTERVAL, kPingSeconds);
  netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_TIMEOUT, kMasterTimeoutUs);
  netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_RETRIES, 0);

  const MibOid& root = MibRoot();
  const std::vector<oid> rootOid = ToNetSnmpOid(root);
  netsnmp_handler_registration* registration = netsnmp_create_handler_registration(
      "trvLk70MIB", AgentSession::Handle, rootOid.data(), rootOid.size(), HANDLER_CAN_RONLY);
  if (registration == nullptr) {
    problem = "net-snmp could not create the registration";
    return nullptr;  // the destructor shuts the library down
  }
  registration->handler->myvoid = session.get();
  if (netsnmp_register_handler(registration) != MIB_REGISTERED_OK) {
    problem = "net-snmp could not register the subtree";
    return nullptr;
  }
  // Reads no files (see above); opens the session to the master, or
  // arranges to try again from the ping timer.
  init_snmp(kAppName);
  return session.release();
}

AgentSession::~AgentSession() {
  // The library frees the arguments of the callbacks still registered when
  // it shuts down: ours is no heap block of its own, so it goes first (the
  // messages of the shutdown are then dropped, still not printed).
  snmp_unregister_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, KeepLibraryMessage, &lastMessage_, 1);
  if (!libraryStarted_) return;
  snmp_shutdown(kAppName);
  shutdown_agent();
  sessionExists = false;
}

void AgentSession::AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs, int64_t nowNs) {
  BoundMasterSession(boundSession_);
  netsnmp_large_fd_set set;
  netsnmp_large_fd_set_init(&set, FD_SETSIZE);
  NETSNMP_LARGE_FD_ZERO(&set);
  int count = 0;
  int block = 1;
  timeval timeout{0, 0};
  snmp_select_info2(&count, &set, &timeout, &block);
  for (int fd = 0; fd < count; ++fd)
    if (NETSNMP_LARGE_FD_ISSET(fd, &set)) fds.push_back(pollfd{fd, POLLIN, 0});
  netsnmp_large_fd_set_cleanup(&set);
  if (!block) {
    const int64_t at = nowNs + static_cast<int64_t>(timeout.tv_sec) * 1'000'000'000 +
                       static_cast<int64_t>(timeout.tv_usec) * 1000;
    wakeNs = std::min(wakeNs, at);
  }
}

void AgentSession::Serve(const pollfd* fds, std::size_t count) {
  netsnmp_large_fd_set set;
  netsnmp_large_fd_set_init(&set, FD_SETSIZE);
  NETSNMP_LARGE_FD_ZERO(&set);
  bool ready = false;
  for (std::size_t k = 0; k < count; ++k) {
    if (fds[k].fd < 0 || (fds[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
    NETSNMP_LARGE_FD_SET(fds[k].fd, &set);
    ready = true;
  }
  // A closed connection reads as end of file here; the library then drops
  // the session and starts trying to reopen it.
  if (ready) snmp_read2(&set);
  netsnmp_large_fd_set_cleanup(&set);
  snmp_timeout();
  run_alarms();
  netsnmp_check_outstanding_agent_requests();
}

void AgentSession::Notify(const MibOid& notification, const std::vector<MibObject>& objects) {
  static const oid kSnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
  netsnmp_variable_list* vars = nullptr;
  const std::vector<oid> id = ToNetSnmpOid(notification);
  snmp_varlist_add_variable(&vars, kSnmpTrapOid, OID_LENGTH(kSnmpTrapOid), ASN_OBJECT_ID,
                            reinterpret_cast<const u_char*>(id.data()), id.size() * sizeof(oid));
  for (const MibObject& object : objects) {
    const std::vector<oid> name = ToNetSnmpOid(object.oid);
    netsnmp_variable_list* vb = snmp_varlist_add_variable(&vars, name.data(), name.size(), ASN_NULL, nullptr, 0);
    if (vb != nullptr) SetValue(vb, object);
  }
  send_v2trap(vars);
  snmp_free_varbind(vars);
}

}  // namespace trv

extern "C" trv::AgentLink* trv_lk70_open_agentx_session(const std::string& socket, trv::AgentLink::Snapshot snapshot,
                                                         std::string& problem) {
  return trv::AgentSession::Open(socket, std::move(snapshot), problem);
}

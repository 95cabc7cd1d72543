#include "station/agentx/agent_thread.h"

#include <net-snmp/agent/net-snmp-agent-includes.h>
#include <net-snmp/library/large_fd_set.h>
#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <vector>

#include "station/agentx/library_setup.h"
#include "station/agentx/subtree_handler.h"
#include "station/agentx/varbind_values.h"

namespace trv {

namespace {

// net-snmp's agent state is process-wide: one session at a time.
std::atomic<bool> sessionExists{false};

// How long the console's end waits for the agent's thread.
constexpr std::chrono::milliseconds kStopWait{1500};

// The console's signals (SIGTERM, SIGHUP, SIGWINCH...) are the console
// thread's: the agent's thread starts with every signal blocked. It holds
// its own share of the agent, so that it may outlive the handle.
std::thread StartWithSignalsBlocked(std::shared_ptr<AgentThread> agent) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::thread thread([agent = std::move(agent)] { agent->Run(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

class AgentHandle : public AgentLink {
 public:
  AgentHandle(std::shared_ptr<AgentMailbox> mailbox, std::thread thread)
      : mailbox_(std::move(mailbox)), thread_(std::move(thread)) {}
  ~AgentHandle() override {
    mailbox_->RequestStop();
    if (mailbox_->WaitUntilFinished(kStopWait))
      thread_.join();
    else
      thread_.detach();
  }

 private:
  std::shared_ptr<AgentMailbox> mailbox_;
  std::thread thread_;
};

void SendNotification(const AgentNotification& notification) {
  static const oid kSnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
  netsnmp_variable_list* vars = nullptr;
  const std::vector<oid> id = ToNetSnmpOid(notification.name);
  snmp_varlist_add_variable(&vars, kSnmpTrapOid, OID_LENGTH(kSnmpTrapOid), ASN_OBJECT_ID,
                            reinterpret_cast<const u_char*>(id.data()), id.size() * sizeof(oid));
  for (const MibObject& object : notification.objects) {
    const std::vector<oid> name = ToNetSnmpOid(object.oid);
    netsnmp_variable_list* vb = snmp_varlist_add_variable(&vars, name.data(), name.size(), ASN_NULL, nullptr, 0);
    if (vb != nullptr) SetValue(vb, object);
  }
  send_v2trap(vars);
  snmp_free_varbind(vars);
}

}  // namespace

AgentLink* AgentThread::Start(const std::string& socket, std::shared_ptr<AgentMailbox> mailbox,
                              std::string& problem) {
  if (sessionExists.exchange(true)) {
    problem = "an AgentX session is already open";
    return nullptr;
  }
  if (mailbox == nullptr || mailbox->WakeFd() < 0) {
    sessionExists = false;
    problem = "no event descriptor for the agent's thread";
    return nullptr;
  }
  // A master that goes away between a wait and a write must not end the
  // console through SIGPIPE; a write to it then fails with EPIPE instead.
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
  auto agent = std::make_shared<AgentThread>(socket, mailbox);
  return new AgentHandle(std::move(mailbox), StartWithSignalsBlocked(std::move(agent)));
}

void AgentThread::Run() {
  std::string problem;
  if (StartLibrary(problem)) {
    ServeUntilStopped();
  } else {
    mailbox_->SetState(MasterState::Unreachable, problem);
    while (!mailbox_->StopRequested()) {
      pollfd wake{mailbox_->WakeFd(), POLLIN, 0};
      poll(&wake, 1, -1);
      mailbox_->DrainWake();
    }
  }
  StopLibrary();
  sessionExists = false;
  mailbox_->MarkFinished();
}

bool AgentThread::StartLibrary(std::string& problem) {
  ConfigureAgentLibrary(socket_, &lastMessage_);
  libraryStarted_ = true;
  init_agent(kAgentAppName);
  ApplyAgentXTimers();
  if (!RegisterSubtree(mailbox_.get(), problem)) return false;
  // Reads no files (see the set-up); opens the session to the master (a
  // stopped one holds this call for the library's budget), or arranges to
  // try again from the ping timer.
  init_snmp(kAgentAppName);
  ReportState();
  return true;
}

void AgentThread::ServeUntilStopped() {
  std::vector<pollfd> fds;
  // A request of the master passes this loop three times (net-snmp hands
  // it from the AgentX session to the agent and back through pipes), so
  // the loop keeps its set and asks the mailbox only when it was woken.
  netsnmp_large_fd_set set;
  netsnmp_large_fd_set_init(&set, FD_SETSIZE);
  while (!mailbox_->StopRequested()) {
    BoundMasterSession(boundSession_, pingAlarm_);
    fds.clear();
    fds.push_back(pollfd{mailbox_->WakeFd(), POLLIN, 0});
    NETSNMP_LARGE_FD_ZERO(&set);
    int count = 0;
    int block = 1;
    timeval timeout{0, 0};
    snmp_select_info2(&count, &set, &timeout, &block);
    for (int fd = 0; fd < count; ++fd)
      if (NETSNMP_LARGE_FD_ISSET(fd, &set)) fds.push_back(pollfd{fd, POLLIN, 0});
    const int waitMs = block ? -1
                             : static_cast<int>(std::min<long>(
                                   60000, timeout.tv_sec * 1000L + (timeout.tv_usec + 999) / 1000));
    poll(fds.data(), fds.size(), waitMs);

    const bool woken = fds[0].revents != 0;
    if (woken) mailbox_->DrainWake();
    NETSNMP_LARGE_FD_ZERO(&set);
    bool ready = false;
    for (std::size_t k = 1; k < fds.size(); ++k) {
      if ((fds[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
      NETSNMP_LARGE_FD_SET(fds[k].fd, &set);
      ready = true;
    }
    // A closed connection reads as end of file here; the library then drops
    // the session and starts trying to reopen it.
    if (ready) snmp_read2(&set);
    snmp_timeout();
    run_alarms();
    netsnmp_check_outstanding_agent_requests();
    if (woken) SendNotifications();
    ReportState();
  }
  netsnmp_large_fd_set_cleanup(&set);
}

void AgentThread::SendNotifications() {
  // Sent while no session is open, they are dropped by the library: the
  // tables show the state when the master is back.
  for (const AgentNotification& notification : mailbox_->TakeNotifications()) SendNotification(notification);
}

void AgentThread::ReportState() {
  const bool open = MasterSessionOpen();
  if (reported_ && open == reportedOpen_) return;
  reported_ = true;
  reportedOpen_ = open;
  if (open)
    mailbox_->SetState(MasterState::Reached, "");
  else
    mailbox_->SetState(MasterState::Unreachable, lastMessage_);
}

void AgentThread::StopLibrary() {
  // The library frees the arguments of the callbacks still registered when
  // it shuts down: ours is no heap block of its own, so it goes first (the
  // messages of the shutdown are then dropped, still not printed).
  ForgetLibraryMessages(&lastMessage_);
  if (!libraryStarted_) return;
  snmp_shutdown(kAgentAppName);
  shutdown_agent();
}

}  // namespace trv

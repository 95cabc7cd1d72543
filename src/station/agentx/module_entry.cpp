// The entry point of the module trv_lk70_agentx.so, which the console
// loads only when TRV_LK70_AGENTX is set.
#include "station/agentx/agent_thread.h"

extern "C" trv::AgentLink* trv_lk70_open_agentx_session(const std::string& socket,
                                                         std::shared_ptr<trv::AgentMailbox> mailbox,
                                                         std::string& problem) {
  return trv::AgentThread::Start(socket, std::move(mailbox), problem);
}

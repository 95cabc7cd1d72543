// The handler of the trvLk70MIB subtree: GET and GETNEXT answered from the
// latest snapshot the console published.
#pragma once

#include "station/agent_mailbox.h"

namespace trv {

// Registers the subtree with the agent library; false when it refuses.
bool RegisterSubtree(AgentMailbox* mailbox, std::string& problem);

}  // namespace trv

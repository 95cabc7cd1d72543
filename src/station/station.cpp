// Starting and stopping the station's publication, and its part of the
// single wait.
#include "station/station.h"

#include "core/console.h"
#include "station/agent_link.h"

namespace trv {

Station::Station(Console& console) : c_(console) {}

Station::~Station() { Stop(); }

const char* Station::DeviceName(int device) {
  switch (device) {
    case 0: return "QBX";
    case 1: return "Unit A";
    case 2: return "Unit B";
    default: return "?";
  }
}

bool Station::InConfiguration(int device) const {
  return c_.settings.Redundant == 1 ? device >= 0 && device <= 2 : device == 1;
}

void Station::Start(const char* agentxSocket) {
  if (Running) return;
  const bool agentx = agentxSocket != nullptr && *agentxSocket != '\0';
  if (!agentx && c_.platform.systemLog == nullptr) return;  // nothing to publish to
  Running = true;
  for (int d = 0; d < 3; ++d) SeenNoCommunication[d] = c_.core.NoCommunication[d];
  if (agentx) {
    agent_ = OpenAgentLink(agentxSocket, [this] { return PublishedObjects(c_); }, AgentProblem);
    if (agent_)
      Log(LogLevel::Info, std::string("SNMP publication through the AgentX master at ") + agentxSocket);
    else
      Log(LogLevel::Warning, "SNMP publication not started: " + AgentProblem);
  }
  c_.serial().AddWaitSource(this);
}

void Station::Stop() {
  if (!Running) return;
  c_.serial().RemoveWaitSource(this);
  agent_.reset();
  Running = false;
}

void Station::AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) {
  // Right before the console waits, every change of the pass is done.
  ObserveCommunication();
  if (agent_) agent_->AddToWait(fds, wakeNs, c_.platform.clock.MonotonicNs());
}

void Station::Serve(const pollfd* fds, std::size_t count) {
  if (agent_) agent_->Serve(fds, count);
}

void Station::Log(LogLevel level, std::string_view line) {
  if (c_.platform.systemLog != nullptr) c_.platform.systemLog->Write(level, line);
}

}  // namespace trv

// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

void Poll::InitPollState() { }
void Poll::RestartPollCycle() { }
void Poll::PollScheduler() { }
void Poll::SetSlotStart() { }
void Poll::ShowPollingMarker(int column, bool on) { }

}  // namespace trv

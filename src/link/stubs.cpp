// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

void Link::StartFrame(int device) { }
void Link::TransmitFrame() { }
void Link::SendWithTurnAround(const char* text, std::size_t length, bool startTimer) { }
void Link::StopReplyTimer() { }
uint32_t Link::ReplyTimeoutFor(int longFlag, int baudIndex) const { return {}; }
void Link::SendRequest(int requestType) { }

}  // namespace trv

// Reply collection: received characters go into ResponseBuffer until "]".
#include "core/console.h"

namespace trv {

int Core::OnReceive(int /*port*/, int /*ch*/) {
  ReceiveNotified = true;
  return 0;  // let the service store the character
}

void Core::CollectReceived() {
  SerialService& serial = c_.serial();
  for (int ch; (ch = serial.ReadCharacter()) != kNoCharacter;) {
    const bool garbled = ch >= 0 && (ch & kCharacterError) != 0;
    if (garbled) ch &= 0xFF;
    if (ch < 0 || ch > 255) break;  // not a character: nothing more to read
    const char byte = static_cast<char>(ch);
    if (DiscardingToReplyEnd) {
      // The rest of a reply too long for the buffer: dropped up to its end.
      if (byte == ']') DiscardingToReplyEnd = false;
      continue;
    }
    if (garbled && !ReplyComplete) ReplySpoiled = true;
    // Every byte value is kept, NUL included: fault-status decoders read
    // characters by position, and a dropped byte would shift the rest.
    if (ResponseWritePos > ResponseBuffer.size()) ResponseWritePos = ResponseBuffer.size();
    if (!ResponseBuffer.PutByteAt(ResponseWritePos, byte)) {
      if (ReplyComplete) continue;  // a whole reply is in: keep it, drop the excess
      // Full: a cut reply must not reach the decoders. Drop what was
      // collected and the rest of this reply; its request ends by time-out.
      ResponseBuffer.Clear();
      ResponseWritePos = 0;
      ReplyComplete = false;
      ReplySpoiled = false;
      DiscardingToReplyEnd = byte != ']';
      continue;
    }
    ++ResponseWritePos;
    if (byte == ']') ReplyComplete = true;
  }
}

}  // namespace trv

namespace trv {

void Core::ResetReception() {
  ResponseBuffer.Clear();
  ResponseWritePos = 0;
  ReplyComplete = false;
  ReplySpoiled = false;
  DiscardingToReplyEnd = false;
}

}  // namespace trv

#include "replies/reply_head.h"

namespace trv {

bool Core::ReplyAnswersRequest() {
  if (ReplySpoiled) return false;  // garbled characters: not the equipment's answer
  Link& link = c_.link;
  const bool terminalShown = ScreenId == kTerminalScreen && ReplyScreenId == kTerminalScreen;
  // Terminal mode shows whatever the equipment says, also after the line's
  // time-out; elsewhere a reply with no request out answers nothing.
  if (!link.RequestOutstanding) return terminalShown;
  // A raw line typed by the operator: its answer is not checked.
  if (ReplyScreenId == kTerminalScreen) return true;
  const ReplyHeadVerdict verdict = CheckReplyHead(ResponseBuffer.view(), link.SentFrame.view(), EditActive && !RequestAbandoned);
  if (!verdict.answers) return false;
  if (verdict.headStart > 0) {
    // Noise before the start mark is no part of the reply.
    const std::string_view reply = ResponseBuffer.view();
    BoundedText<176> rest;
    rest.AssignBytes(reply.substr(verdict.headStart));
    ResponseBuffer.AssignBytes(rest.view());
    ResponseWritePos = ResponseBuffer.size();
  }
  return true;
}

void Core::RestartAfterReconnection() {
  Link& link = c_.link;
  Poll& poll = c_.poll;
  const bool pollingScreen = ScreenId == kStatusScreen || ScreenId == kPreselectScreen || ScreenId == kCommUtilScreen;
  if (link.RequestOutstanding && (!EditActive || RequestAbandoned)) {
    // The frame went out on a dead line: nothing will answer it.
    link.StopReplyTimer();
    link.ReplyTimedOut = false;
    link.RequestOutstanding = false;
    RequestAbandoned = false;
    KeyboardHeld = false;
    ResetReception();
  }
  if (!pollingScreen || EditActive) return;
  // The device whose turn it was gets it again from its slot's start,
  // instead of waiting for the cycle's end.
  const int device = poll.PollDevice <= 2 ? poll.PollDevice : 0;
  for (int d = 0; d < 3; ++d) poll.SlotDone[d] = d != device;
  poll.SetSlotStart();
  HalfSecondTicks = static_cast<int8_t>(device == 0 ? 0 : poll.SlotStart[device - 1]);
}

}  // namespace trv

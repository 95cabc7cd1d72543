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
    if (ch < 0 || ch > 255) break;  // not a character: nothing more to read
    const char byte = static_cast<char>(ch);
    if (DiscardingToReplyEnd) {
      // The rest of a reply too long for the buffer: dropped up to its end.
      if (byte == ']') DiscardingToReplyEnd = false;
      continue;
    }
    if (byte == '\0') continue;  // a NUL would end the text early
    if (ResponseWritePos > ResponseBuffer.size()) ResponseWritePos = ResponseBuffer.size();
    if (!ResponseBuffer.PutAt(ResponseWritePos, byte)) {
      if (ReplyComplete) continue;  // a whole reply is in: keep it, drop the excess
      // Full: a cut reply must not reach the decoders. Drop what was
      // collected and the rest of this reply; its request ends by time-out.
      ResponseBuffer.Clear();
      ResponseWritePos = 0;
      ReplyComplete = false;
      DiscardingToReplyEnd = byte != ']';
      continue;
    }
    ++ResponseWritePos;
    if (byte == ']') ReplyComplete = true;
  }
}

}  // namespace trv

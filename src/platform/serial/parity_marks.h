// Characters as a terminal device delivers them with input parity checking
// and marking on (INPCK, PARMRK, no ISTRIP): a character received with a
// parity or framing error comes as 0xFF 0x00 and the character, a break as
// 0xFF 0x00 0x00, and a true 0xFF doubled. This undoes the marking; the
// state carries over from one read to the next.
#pragma once

#include "platform/serial/serial_service.h"

namespace trv {

class ParityMarks {
 public:
  // Takes one byte as read; returns the character it completes (0-255, plus
  // kCharacterError for a marked one), or -1 when it completes none yet.
  int Feed(unsigned char byte) {
    switch (state_) {
      case State::kPlain:
        if (byte == 0xFF) {
          state_ = State::kAfterMark;
          return -1;
        }
        return byte;
      case State::kAfterMark:
        if (byte == 0x00) {
          state_ = State::kMarked;
          return -1;
        }
        state_ = State::kPlain;
        return 0xFF;  // 0xFF 0xFF; anything else cannot follow the mark
      case State::kMarked:
        state_ = State::kPlain;
        return byte | kCharacterError;
    }
    return -1;
  }
  void Reset() { state_ = State::kPlain; }

 private:
  enum class State { kPlain, kAfterMark, kMarked };
  State state_ = State::kPlain;
};

}  // namespace trv

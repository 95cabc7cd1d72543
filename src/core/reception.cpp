#include "core/reception.h"

#include "platform/serial/serial_service.h"

namespace trv {

void Reception::Reset() {
  text_.Clear();
  marks_.reset();
  complete_ = false;
  discarding_ = false;
  echoOver_ = true;
}

void Reception::StartFor(std::string_view frame) {
  Reset();
  frame_.AssignBytes(frame);
  echoAt_ = 0;
  echoOver_ = frame_.empty();
}

void Reception::Collect(SerialService& serial) {
  // The bytes as the line brought them, echo and noise included: a replay
  // of the log must give the console what this reception was given.
  char chunk[256];
  std::size_t held = 0;
  for (int ch; (ch = serial.ReadCharacter()) != kNoCharacter;) {
    if (ch < 0 || ch > (0xFF | kCharacterError)) break;  // not a character: nothing more to read
    Put(ch);
    if (!recorder_) continue;
    chunk[held++] = static_cast<char>(ch & 0xFF);
    if (held == sizeof chunk) {
      recorder_(std::string_view(chunk, held));
      held = 0;
    }
  }
  if (held > 0) recorder_(std::string_view(chunk, held));
}

void Reception::Feed(std::string_view bytes) {
  for (char b : bytes) Put(static_cast<unsigned char>(b));
}

void Reception::Put(int ch) {
  const bool marked = (ch & kCharacterError) != 0;
  const char byte = static_cast<char>(ch & 0xFF);
  if (!echoOver_) {
    // A marked character in the middle of the echo is still the echo: a
    // two-wire line's receiver may catch our own transmitter's edges.
    const std::string_view frame = frame_.view();
    if (echoAt_ < frame.size() && (byte == frame[echoAt_] || (marked && echoAt_ > 0))) {
      if (++echoAt_ == frame.size()) echoOver_ = true;
      return;
    }
    echoOver_ = true;
  }
  if (discarding_) {
    if (byte == ']') discarding_ = false;
    return;
  }
  const std::size_t at = text_.size();
  if (!text_.PutByteAt(at, byte)) {
    if (complete_) return;  // a whole reply is in: keep it, drop the excess
    // Full: a cut reply must not reach the decoders. Drop what was collected
    // and the rest of this reply; its request ends by time-out.
    text_.Clear();
    marks_.reset();
    discarding_ = byte != ']';
    return;
  }
  if (marked && !complete_) marks_.set(at);
  if (byte == ']') complete_ = true;
}

bool Reception::MarkedFrom(std::size_t from) const {
  for (std::size_t i = from; i < marks_.size(); ++i)
    if (marks_.test(i)) return true;
  return false;
}

void Reception::DropBefore(std::size_t at) {
  if (at == 0) return;
  const std::string_view text = text_.view();
  if (at > text.size()) at = text.size();
  BoundedText<kCapacity + 1> rest;
  rest.AssignBytes(text.substr(at));
  text_.AssignBytes(rest.view());
  marks_ >>= at;
}

}  // namespace trv

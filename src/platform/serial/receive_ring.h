// The receive buffer of the serial services on a real line (local device or
// network server): a fixed ring, so that storing a character never
// allocates, and the step every received character takes before it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/serial/serial_service.h"

namespace trv {

// The receive callback hears every character, as the receive interrupt
// would, also while reception is off or the character is garbled; a
// non-zero verdict means it took the character and the buffer must not.
inline bool CallbackLeavesCharacter(const ReceiveCallback& callback, int port, int ch) {
  return !callback || callback(port, ch) == 0;
}

class ReceiveRing {
 public:
  // The largest buffer a port may ask for at open; larger requests get this.
  static constexpr std::size_t kMaxCapacity = 4096;

  // Empties the ring and sizes it for a port opened with rxSize characters
  // (0 asks for the usual size).
  void Open(std::size_t rxSize) {
    capacity_ = rxSize == 0 ? kSerialBufferSize : (rxSize < kMaxCapacity ? rxSize : kMaxCapacity);
    Clear();
  }
  void Clear() { head_ = count_ = 0; }
  bool Empty() const { return count_ == 0; }

  // Keeps a character 0-255, with kCharacterError when it arrived garbled;
  // when full, the newest character is lost (an overrun).
  void Store(int ch) {
    if (count_ >= capacity_) return;
    slots_[(head_ + count_) % capacity_] = static_cast<uint16_t>(ch & (0xFF | kCharacterError));
    ++count_;
  }

  // The oldest character kept, or kNoCharacter.
  int Read() {
    if (count_ == 0) return kNoCharacter;
    const int ch = slots_[head_];
    head_ = (head_ + 1) % capacity_;
    --count_;
    return ch;
  }

 private:
  // 16 bits a slot: a character plus kCharacterError for a garbled one.
  uint16_t slots_[kMaxCapacity] = {};
  std::size_t capacity_ = kSerialBufferSize;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace trv

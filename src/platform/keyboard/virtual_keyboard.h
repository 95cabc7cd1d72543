// The keyboard's test double: keys typed by the test at chosen virtual
// times.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/keyboard/keyboard.h"
#include "platform/time/virtual_clock.h"

namespace trv {

class VirtualKeyboard : public Keyboard {
 public:
  explicit VirtualKeyboard(VirtualClock& clock);
  ~VirtualKeyboard() override;
  bool KeyWaiting() override;
  int ReadKey() override;
  int PeekKey(std::size_t offset) override;
  // Queue bytes as the keyboard service gives them: a byte per ordinary key,
  // 0 then the scan code per extended key.
  void Type(const std::string& bytes, int64_t atNs = 0);
  void PressExtended(int scanCode, int64_t atNs = 0);
  std::size_t Pending() const { return keys_.size(); }
  // A terminal that has hung up.
  bool gone = false;
  bool Gone() const override { return gone; }

 private:
  struct Key { int64_t atNs; int byte; };
  VirtualClock& clock_;
  std::deque<Key> keys_;
  std::size_t wakeSourceIndex_ = 0;  // this keyboard's entry in clock_.wakeSources
};

}  // namespace trv

/*
 * Plays back queued key bytes, hiding each until the virtual clock reaches its time. The wake
 * function given to the clock and KeyWaiting() look only at the front entry, so keys must be
 * queued in time order.
 */
#include "platform/keyboard/virtual_keyboard.h"

#include <climits>

namespace trv {

VirtualKeyboard::VirtualKeyboard(VirtualClock& clock) : clock_(clock) {
  wakeSourceIndex_ = clock_.wakeSources.size();
  clock_.wakeSources.push_back(
      [this]() { return keys_.empty() ? INT64_MAX : keys_.front().atNs; });
}

VirtualKeyboard::~VirtualKeyboard() {
  // The clock may outlive the keyboard; its entry must not call into it.
  if (wakeSourceIndex_ < clock_.wakeSources.size()) {
    // Replaced, not erased, so that the indexes of later entries stay valid.
    clock_.wakeSources[wakeSourceIndex_] = []() { return INT64_MAX; };
  }
}

bool VirtualKeyboard::KeyWaiting() {
  return !keys_.empty() && keys_.front().atNs <= clock_.MonotonicNs();
}

int VirtualKeyboard::ReadKey() {
  if (!KeyWaiting()) return -1;
  const int byte = keys_.front().byte;
  keys_.pop_front();
  return byte;
}

int VirtualKeyboard::PeekKey(std::size_t offset) {
  if (offset >= keys_.size() || keys_[offset].atNs > clock_.MonotonicNs()) return -1;
  return keys_[offset].byte;
}

void VirtualKeyboard::Type(const std::string& bytes, int64_t atNs) {
  for (unsigned char c : bytes) keys_.push_back(Key{atNs, c});
}

void VirtualKeyboard::PressExtended(int scanCode, int64_t atNs) {
  // Both bytes share one time, so the scan code is due with its 0.
  keys_.push_back(Key{atNs, 0});
  keys_.push_back(Key{atNs, scanCode & 0xFF});
}

}  // namespace trv

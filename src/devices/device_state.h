// The console's devices: one instance per position of the system, each with
// the state the console keeps of it from its replies.
#pragma once

#include <array>
#include <cstdint>

#include "core/bounded_text.h"
#include "devices/device_kind.h"

namespace trv {

struct DeviceState {
  Device device;
  // Its last lock mode said it is locked: a refusal reads "LOCK", not "ERR".
  bool locked = false;
  // Replies refused for an invalid or over-long value: a maintainer's sign
  // (system log, SNMP) that it answers but its values are not renewed.
  uint32_t refusedReplies = 0;
  // The identification taken, and a different one waiting for a second
  // reply to agree with it.
  BoundedText<176> acceptedIdentification;
  BoundedText<176> pendingIdentification;
};

class Devices {
 public:
  Devices() {
    for (int p = 0; p < kDeviceCount; ++p) states_[static_cast<std::size_t>(p)].device = kSystemDevices[p];
  }
  // The state of the device at a position (any other position: unit B's,
  // as DeviceAt reads it).
  DeviceState& At(int position) { return states_[DeviceAt(position).position]; }
  const DeviceState& At(int position) const { return states_[DeviceAt(position).position]; }
  DeviceState& Of(const Device& device) { return At(device.position); }

 private:
  std::array<DeviceState, kDeviceCount> states_;
};

}  // namespace trv

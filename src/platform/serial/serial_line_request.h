// The line settings a serial service was asked for. The local device and the
// network server both keep the request as it came, whatever their line can
// hold, so that it is applied again unchanged after a reconnection.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/serial/serial_service.h"

namespace trv {

struct SerialLineRequest {
  uint32_t speed = 9600;
  int parityCode = kParityEven;
  int dataBits = 7;
  int stopBits = 2;

  // Time one character takes on the line at these settings (start bit,
  // data, parity, stop bits).
  int64_t CharacterTimeNs() const {
    const int64_t bits = 1 + dataBits + (parityCode == kParityNone ? 0 : 1) + stopBits;
    return bits * 1'000'000'000LL / std::max<int64_t>(speed, 1);
  }
};

}  // namespace trv

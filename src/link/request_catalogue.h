// The poll requests: one row per RequestType.
#pragma once

#include <cstdint>

namespace trv {

struct RequestInfo {
  uint8_t type;      // RequestType
  uint8_t device;    // 0 switch unit, 1 unit A, 2 unit B
  const char* text;  // mnemonic and carriage return
  uint8_t longFlag;  // LongTimeoutFlag
};

// The catalogue row of a RequestType, or nullptr for a value never sent.
const RequestInfo* FindRequest(int requestType);
// The device a RequestType belongs to (time-out grouping), or -1.
int DeviceOfRequest(int requestType);

}  // namespace trv

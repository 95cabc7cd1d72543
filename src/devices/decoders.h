// The decoders a kind's table may name for its requests' replies. The
// decoders themselves are the replies' (Replies::DecoderMember maps
// each name to its own), so the device tables name one without depending
// on the code that reads the payloads.
#pragma once

#include <cstdint>

namespace trv {

enum class Decoder : uint8_t {
  kSwitchIdentification,
  kSwitchOperatingStatus,
  kSwitchMaintenanceStatus,
  kSwitchFaultStatus,
  kUnitIdentification,
  kUnitOperatingStatus,
  kUnitMaintenanceStatus,
  kUnitFaultStatus,
  kPreselects,
  kStoredPrograms,
  kAddress,
  kCommValue,
  kLockMode,
  kOptionalValue,
};

}  // namespace trv

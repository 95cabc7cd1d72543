// The kinds' tables, one file each, registered in device_kind.cpp.
#pragma once

#include "devices/device_kind.h"

namespace trv {

extern const KindCapabilities kSwitchUnitCapabilities;
extern const KindCapabilities kTerminalUnitCapabilities;

}  // namespace trv

// The fault log's hooks into the rooms above it, wired from the console.
#pragma once

#include "faultlog/faults.h"

namespace trv {

struct Console;

FaultLogHooks FaultLogHooksOf(Console& console);

}  // namespace trv

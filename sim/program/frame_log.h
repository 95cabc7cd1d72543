// One line of the frame log (--log, "log PATH", --verbose): when a frame
// came, what it was, how it was heard and what became of it.
#pragma once

#include <string>

#include "line_endpoint.h"

namespace lk70sim {

std::string FrameLogLine(const FrameRecord& f);

}  // namespace lk70sim

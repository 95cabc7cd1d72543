// The link's hooks into the rooms above it, wired where the console is built.
#pragma once

#include "link/link_hooks.h"

namespace trv {

struct Console;

LinkHooks LinkHooksOf(Console& console);

}  // namespace trv

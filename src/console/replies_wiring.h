// The replies' hooks into the rooms above them, wired where the console is built.
#pragma once

#include "replies/reply_hooks.h"

namespace trv {

struct Console;

ReplyHooks ReplyHooksOf(Console& console);

}  // namespace trv

// Keyboard input of the start-up questions: blocking waits for a keystroke
// and whole keystrokes (an extended key is one keystroke of two bytes).
#pragma once

#include <cstdint>

namespace trv {

struct Console;

// A keystroke read whole: the key byte, or kExtendedKey + scan code.
constexpr int kExtendedKey = 0x100;
constexpr int kNoKeystroke = -1;

// Blocks until a key is waiting or the deadline (monotonic ns) passes;
// true when a key is waiting. A deadline of INT64_MAX waits for ever, unless
// the time base can move no further (then no key can ever come).
bool WaitForKeystroke(Console& c, int64_t deadlineNs = INT64_MAX);
// Reads one waiting keystroke whole, or kNoKeystroke.
int ReadKeystroke(Console& c);

}  // namespace trv

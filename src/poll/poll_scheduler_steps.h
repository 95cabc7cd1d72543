// The request sequences of one device's turn, per screen: its kind's
// (devices/), looked up by the device's position.
#pragma once

#include <cstdint>

#include "devices/poll_sequence.h"
#include "screens/screen_descriptor.h"

namespace trv {

namespace poll_steps {

// The sequence of a device (0 switch unit, 1/2 units) for a screen's poll
// sequence, or nullptr where none exists (none for the screen, or the
// switch unit on the pre-select screen).
const Sequence* SequenceFor(PollSequence sequence, int device);

}  // namespace poll_steps

}  // namespace trv

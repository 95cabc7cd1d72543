// The request sequences of one device's turn, per screen: its kind's
// (devices/), looked up by the device's position.
#pragma once

#include <cstdint>

#include "devices/poll_sequence.h"
#include "screens/screen_descriptor.h"

namespace trv {

struct Console;

namespace poll_steps {

// The sequence of a device (0 switch unit, 1/2 units) for a screen's poll
// sequence, or nullptr where none exists (none for the screen, or the
// switch unit on the pre-select screen).
const Sequence* SequenceFor(PollSequence sequence, int device);

}  // namespace poll_steps

// One step of the polled device's turn (Poll::PollDevice) on the screen
// shown: advance its PollStep and send that step's request, if any.
void RunDeviceStep(Console& c, int device);
// Ends the device's turn: its SlotDone set, the next device's cleared.
void EndTurn(Console& c, int device);

}  // namespace trv

// The request sequences of one device's turn, per screen, as data.
#pragma once

#include <cstdint>

#include "screens/screen_descriptor.h"

namespace trv {

struct Console;

namespace poll_steps {

// No step is skipped for an open entry: the scheduler runs no turn at all
// while one is open (EditActive), and the entry's device hold ends with it.
enum Flag : uint8_t {
  kFirstPoll = 1 << 1,           // the first such turn stays open after sending
  kEndsTurn = 1 << 2,            // the turn ends after this step, sent or not
  kWhileShowLockOnce = 1 << 3,   // sent once on the status screen (switch unit)
  kWhileProgramCheck = 1 << 4,   // sent while the unit's ProgramCheckPending
  kEndsProgramCheck = 1 << 5,    // clears the unit's ProgramCheckPending
};

struct Step {
  uint8_t type[2];  // RequestType for unit A / unit B, or [0] for the switch unit
  uint8_t flags;
};

struct Sequence {
  const Step* steps;  // steps[0] is step 1
  uint8_t count;
  bool duplicateCheck;    // units on the status screen
  bool singleStepTurns;   // pre-select: step 1 while silent, else 2
};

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

// The requests of one device's turn on a polling screen, as data: each
// step a word of its kind's requests and what the turn does around it.
#pragma once

#include <cstdint>
#include <string_view>

namespace trv::poll_steps {

// No step is skipped for an open entry: the scheduler runs no turn at all
// while one is open (EditActive), and the entry's device hold ends with it.
enum Flag : uint8_t {
  kFirstPoll = 1 << 1,          // the first such turn stays open after sending
  kEndsTurn = 1 << 2,           // the turn ends after this step, sent or not
  kWhileShowLockOnce = 1 << 3,  // sent once on the status screen (switch unit)
  kWhileProgramCheck = 1 << 4,  // sent while the unit's ProgramCheckPending
  kEndsProgramCheck = 1 << 5,   // clears the unit's ProgramCheckPending
};

struct Step {
  std::string_view word;  // the request of the device's kind
  uint8_t flags;
};

struct Sequence {
  const Step* steps;  // steps[0] is step 1; nullptr: the kind is not polled there
  uint8_t count;
  bool duplicateCheck;   // units on the status screen
  bool singleStepTurns;  // pre-select: step 1 while silent, else 2
};

template <std::size_t N>
constexpr Sequence Of(const Step (&steps)[N], bool duplicateCheck = false, bool singleStep = false) {
  return Sequence{steps, static_cast<uint8_t>(N), duplicateCheck, singleStep};
}
constexpr Sequence kNotPolled{nullptr, 0, false, false};

// A kind's sequences on the status, pre-select and comm/util screens.
constexpr int kPollingScreens = 3;

}  // namespace trv::poll_steps

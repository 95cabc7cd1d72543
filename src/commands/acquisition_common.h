// What the three communication-acquisition routines share: the rate table
// of the search, the blinking "WORKING" marker, and one exchange on the line
// (send, then collect and blink until the reply is in or the time is up).
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/commands.h"
#include "core/bounded_text.h"
#include "core/baud_rates.h"

namespace trv::acquisition {

// Rates by BaudIndex (core/baud_rates.h).
constexpr int kRateCount = kBaudRateCount;
constexpr int kSearchOrder[kRateCount] = {6, 0, 1, 2, 3, 4, 5};
// Addresses are searched in groups of nine from 1, while a group's first
// address is at most 255: 29 groups, the last one 253 to 261.
constexpr int kSearchGroupSize = 9;
constexpr int kLastGroupStart = 255;
constexpr int kSearchGroups = (kLastGroupStart - 1) / kSearchGroupSize + 1;
uint32_t SpeedOf(int rateIndex);
// Attempt time-out in PC ticks at a rate.
uint32_t AttemptTicksOf(int rateIndex);
// The text for the device's "Baud Rate = " value ("600 ") and for BaudText ("600").
BoundedText<6> RateFieldTextOf(int rateIndex);
const char* BaudTextOfRate(int rateIndex);

// The place of a device's "Acquire Comm?" value, where the marker goes.
constexpr int kMarkerRow = 10;
int MarkerColumnOf(int device);

// Writes at the marker in colour (current colour if < 0) and leaves the
// text cursor on the marker.
void WriteAtMarker(const CommandRooms& r, int device, std::string_view text, int colour = -1);
// Blanks the three "*Polling*" marks of row 24.
void BlankPollingMarks(const CommandRooms& r);

// The blinking "WORKING": shown when HalfSecondTicks is odd, blanks when
// even, rewritten whenever the time base has stepped since the last write.
class Progress;

class Blinker {
 public:
  Blinker(const CommandRooms& r, int device, Progress* progress = nullptr)
      : r_(r), device_(device), progress_(progress) {}
  // Steps the time base and rewrites the marker if it is due (and the
  // progress rows' count-down with it).
  void Blink();

 private:
  const CommandRooms& r_;
  int device_;
  Progress* progress_;
  int lastShown_ = 1000;  // no HalfSecondTicks value: the first blink writes
};

enum class Outcome { Reply, TimedOut, Key };

// Sends CommandFrame with the line turn-around and the reply timer on
// ticks, starting from an empty reception, then collects received
// characters and blinks, blocking between events, until the reply is
// complete or the timer has run out (or, with endOnKey, a key is waiting).
// The timer is stopped before returning.
Outcome Exchange(const CommandRooms& r, Blinker& blinker, uint32_t ticks, bool endOnKey);

// Forgets the reply received.
void ResetReply(const CommandRooms& r);

}  // namespace trv::acquisition

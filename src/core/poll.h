// The poll scheduler: which request is due next, device by device, in poll
// cycles measured in half-seconds.
#pragma once

#include <cstdint>

namespace trv {

struct Console;

class Poll {
 public:
  explicit Poll(Console& console) : c_(console) {}

  int16_t SlotStart[3] = {0, 8, 16};  // unit A's turn, unit B's turn, cycle end
  uint8_t PollDevice = 0;
  bool FirstPoll = true;
  bool ShowLockOnce = true;
  bool FaultRecheckPending = false;
  uint8_t FaultRecheckStep = 0;
  uint8_t StatusRefreshPending = 0;
  // Half-second steps still to wait before a status refresh is sent.
  int RefreshWaitSteps = 0;
  int8_t RefreshWaitLastTick = 0;
  // Whether the last PollScheduler call changed anything (the main loop
  // waits for the next event when it did not), and how many calls in a row
  // changed state without sending a request.
  bool LastRunActed = false;
  int QuietRunsInRow = 0;

  // Initial poll state for the configuration (main loop preparation).
  void InitPollState();
  // The screen-change tail: restart the cycle for the new screen.
  void RestartPollCycle();
  // The poll cycle is measured in HalfSecondTicks; outside the time base's
  // own steps only these two move it. MoveToTurnOf puts it where a turn
  // begins (kSwitchUnit: the cycle's start; kUnitA, kUnitB: their slot
  // starts; kCycleEnd), `early` half-seconds before. StartTurn does that
  // and makes the device's turn the one open in this cycle.
  static constexpr int kCycleEnd = 3;
  void MoveToTurnOf(int device, int early = 0);
  void StartTurn(int device);
  void PollScheduler();
  // How many half-second crossings from now until the scheduler may have
  // something to do (1 when it may at the next one, or when it cannot
  // tell; at most `most`), so that the loop can sleep over the others.
  int CrossingsUntilDue(int most) const;
  void SetSlotStart();
  // "*Polling*" at column 9, 35 or 61 of row 24, or nine blanks.
  void ShowPollingMarker(int column, bool on);

 private:
  Console& c_;
};

}  // namespace trv

// The poll scheduler: which request is due next, device by device, in poll
// cycles measured in half-seconds.
#pragma once

#include <cstdint>

namespace trv {

class Core;
class Devices;
struct PollTurn;
class Link;
class Screen;
class Screens;
struct ColourRoles;
struct Settings;

class Poll {
 public:
  // What a turn reads and moves: the line settings and configuration, the
  // time base and the screen shown (Core), the devices' turns, the line
  // that sends, and the screen its markers are written on.
  Poll(const Settings& settings, Core& core, Devices& devices, Link& link, Screens& screens,
       const ColourRoles& colours, Screen& screen)
      : settings_(settings),
        core_(core),
        devices_(devices),
        link_(link),
        screens_(screens),
        colours_(colours),
        screen_(screen) {}
  Poll(const Poll&) = delete;
  Poll& operator=(const Poll&) = delete;

  // The device the request out (or next) is for: its reply is decoded and
  // its faults recorded as that device's.
  uint8_t PollDevice() const { return pollDevice_; }
  void ServeDevice(int device) { pollDevice_ = static_cast<uint8_t>(device); }

  // F6: every device that communicates is asked for its fault status.
  void RecheckFaults() { faultRecheckPending_ = true; }
  bool FaultRecheckPending() const { return faultRecheckPending_; }
  uint8_t FaultRecheckStep() const { return faultRecheckStep_; }
  // A command's acknowledgement asks for the unit's operating status
  // (kUnitA or kUnitB) after two half-second steps.
  void RefreshStatusOf(int unit) { statusRefreshPending_ = static_cast<uint8_t>(unit); }
  uint8_t StatusRefreshPending() const { return statusRefreshPending_; }
  // The status refresh is counting its half-second steps.
  bool RefreshWaiting() const { return refreshWaitSteps_ > 0; }

  // Whether the last PollScheduler call changed anything (the main loop
  // waits for the next event when it did not), and how many calls in a row
  // changed state without sending a request.
  bool LastRunActed() const { return lastRunActed_; }
  int QuietRunsInRow() const { return quietRunsInRow_; }
  // The loop waited for an event: the quiet calls are counted anew.
  void RestartQuietCount() { quietRunsInRow_ = 0; }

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
  // The half-second at which a turn begins (as MoveToTurnOf counts it).
  int TurnStartOf(int device) const;
  void PollScheduler();
  // How many half-second crossings from now until the scheduler may have
  // something to do (1 when it may at the next one, or when it cannot
  // tell; at most `most`), so that the loop can sleep over the others.
  int CrossingsUntilDue(int most) const;
  void SetSlotStart();
  // "*Polling*" at column 9, 35 or 61 of row 24, or nine blanks.
  void ShowPollingMarker(int column, bool on);

 private:
  // Runs one call's turn logic; returns whether a case applied.
  bool RunTurnLogic();
  // The turn is open in this cycle and due at half-second t.
  bool TurnDue(const PollTurn& turn, int t) const;
  // One step of the polled device's turn on the screen shown: advance its
  // poll step and send that step's request, if any.
  void RunDeviceStep(int device);
  // Ends the device's turn and opens the next device's.
  void EndTurn(int device);
  bool IsDuplicateAddress(int unit);
  void SendExtraRequest(int device, int type);
  void RunFaultRecheckStep();
  bool StatusRefresh();

  const Settings& settings_;
  Core& core_;
  Devices& devices_;
  Link& link_;
  Screens& screens_;
  const ColourRoles& colours_;
  Screen& screen_;

  // The half-seconds at which unit A's turn, unit B's turn and the cycle's
  // end come (the switch unit's turn begins the cycle, at 0).
  int16_t slotStart_[kCycleEnd] = {0, 8, 16};
  uint8_t pollDevice_ = 0;
  bool firstPoll_ = true;
  bool showLockOnce_ = true;
  bool faultRecheckPending_ = false;
  uint8_t faultRecheckStep_ = 0;
  uint8_t statusRefreshPending_ = 0;
  // Half-second steps still to wait before a status refresh is sent.
  int refreshWaitSteps_ = 0;
  int8_t refreshWaitLastTick_ = 0;
  bool lastRunActed_ = false;
  int quietRunsInRow_ = 0;
};

}  // namespace trv

// The poll scheduler: poll cycles measured in half-seconds, one turn per
// device (switch unit, unit A, unit B), one request per call.
#include <algorithm>

#include "core/core.h"
#include "core/main_loop_text.h"
#include "poll/poll.h"
#include "poll/poll_scheduler_steps.h"
#include "core/settings.h"
#include "devices/device_state.h"
#include "link/link.h"
#include "link/request_catalogue.h"
#include "platform/screen/screen.h"

namespace trv {

// The turns of a poll cycle, in their order: whose, when due, when polled,
// where its "*Polling*" marker stands, and what its turn does when the
// device is not polled.
struct PollTurn {
  // Where a turn is due in the cycle: the switch unit's before unit A's
  // slot (the count may have wrapped below 0), a unit's from its slot's
  // start.
  enum class Due { kBeforeUnitASlot, kFromOwnSlot };
  // Whether the device is polled: unit A always; unit B in a redundant
  // system; the switch unit there too, except on the pre-select screen
  // (which has no switch unit column).
  enum class Polled { kAlways, kWhenRedundant, kWhenRedundantOffPreselect };
  enum class Absent { kNone, kStraightToUnitA, kIdleToCycleEnd };

  int device;
  Due due;
  Polled polled;
  int markerColumn;
  Absent absent;
};

namespace {

constexpr int kMarkerRow = 24;

using Due = PollTurn::Due;
using Polled = PollTurn::Polled;
using Absent = PollTurn::Absent;
constexpr PollTurn kTurns[] = {
    {kSwitchUnit, Due::kBeforeUnitASlot, Polled::kWhenRedundantOffPreselect, 9, Absent::kStraightToUnitA},
    {kUnitA, Due::kFromOwnSlot, Polled::kAlways, 35, Absent::kNone},
    {kUnitB, Due::kFromOwnSlot, Polled::kWhenRedundant, 61, Absent::kIdleToCycleEnd},
};
static_assert(kTurns[kSwitchUnit].device == kSwitchUnit && kTurns[kUnitA].device == kUnitA &&
                  kTurns[kUnitB].device == kUnitB,
              "the turns stand in the order of the devices' positions");

}  // namespace

bool Poll::TurnDue(const PollTurn& turn, int t) const {
  if (devices_.At(turn.device).TurnDone()) return false;
  return turn.due == Due::kBeforeUnitASlot ? t < TurnStartOf(kUnitA) : t >= TurnStartOf(turn.device);
}

bool Poll::RunTurnLogic() {
  const int t = core_.HalfSecondTicks();  // signed
  const bool redundant = settings_.Redundant() == 1;
  const bool preselect = core_.ScreenId() == kPreselectScreen;
  for (const PollTurn& turn : kTurns) {
    if (!TurnDue(turn, t)) continue;
    pollDevice_ = static_cast<uint8_t>(turn.device);
    const bool polled =
        turn.polled == Polled::kAlways || (redundant && (turn.polled == Polled::kWhenRedundant || !preselect));
    if (polled) {
      // Its marker alone; the pre-select screen has no switch unit's.
      for (const PollTurn& other : kTurns)
        if (&other != &turn && !(preselect && other.device == kSwitchUnit))
          ShowPollingMarker(other.markerColumn, false);
      ShowPollingMarker(turn.markerColumn, true);
      RunDeviceStep(turn.device);
    } else if (turn.absent == Absent::kStraightToUnitA) {
      // No switch unit to poll here: straight to unit A's turn.
      StartTurn(kUnitA);
    } else {
      // No unit B: idle to the end of the cycle.
      MoveToTurnOf(Poll::kCycleEnd, 1);
      ShowPollingMarker(kTurns[kUnitA].markerColumn, false);
      devices_.At(turn.device).EndTurn();
      devices_.At(kSwitchUnit).OpenTurn();
    }
    return true;
  }
  if (t >= TurnStartOf(kCycleEnd)) {
    MoveToTurnOf(kSwitchUnit);  // a new cycle
    return true;
  }
  return false;
}

void Poll::SendExtraRequest(int device, int type) {
  pollDevice_ = static_cast<uint8_t>(device);
  link_.SendRequest(type);
}

// One step of the fault re-check after F6: the fault status of every
// device that communicates, switch unit, unit B, unit A.
void Poll::RunFaultRecheckStep() {
  core_.SendForScreen(kStatusScreen);
  ++faultRecheckStep_;
  switch (faultRecheckStep_) {
    case 1:
      if (!devices_.At(kSwitchUnit).NoCommunication()) SendExtraRequest(kSwitchUnit, kSwitchFaultRequest);
      break;
    case 2:
      if (!devices_.At(kUnitB).NoCommunication()) SendExtraRequest(kUnitB, kUnitBFaultRequest);
      break;
    case 3:
      if (!devices_.At(kUnitA).NoCommunication()) SendExtraRequest(kUnitA, kUnitAFaultRequest);
      break;
    default:
      faultRecheckStep_ = settings_.Redundant() == 1 ? 0 : 2;
      faultRecheckPending_ = false;
      break;
  }
  // Keys wait for the re-check's requests, not for its steps that send
  // nothing: its last step sends nothing, and after F6 and a quick F4 or F5
  // no other request would come to release them.
  if (link_.RequestOutstanding())
    core_.HoldKeys();
  else
    core_.ReleaseKeys();
}

// The status refresh asked for by a command's acknowledgement: after the
// time base has stepped twice, the unit's operating status. Keys wait
// meanwhile, as they would for the request itself. Returns whether the call
// changed anything.
bool Poll::StatusRefresh() {
  if (refreshWaitSteps_ <= 0) {
    refreshWaitSteps_ = 2;
    refreshWaitLastTick_ = core_.HalfSecondTicks();
    core_.HoldKeys();
    return true;
  }
  if (core_.HalfSecondTicks() == refreshWaitLastTick_) return false;
  refreshWaitLastTick_ = core_.HalfSecondTicks();
  if (--refreshWaitSteps_ > 0) return true;
  core_.SendForScreen(kStatusScreen);
  core_.HoldKeys();
  if (statusRefreshPending_ == 1)
    SendExtraRequest(kUnitA, kUnitAOperatingRequest);
  else
    SendExtraRequest(kUnitB, kUnitBOperatingRequest);
  statusRefreshPending_ = 0;
  refreshWaitSteps_ = 0;
  return true;
}

void Poll::SetSlotStart() {
  const int baud = settings_.BaudIndex();
  const bool slow = baud == 4 || baud == 5;
  slotStart_[0] = slow ? 12 : 8;
  slotStart_[1] = slow ? 24 : 16;
  slotStart_[2] = slow ? 36 : 24;
}

void Poll::InitPollState() {
  SetSlotStart();
  for (DeviceState& device : devices_) device.StartPolling(device.Position() == kSwitchUnit);
  pollDevice_ = kSwitchUnit;
  firstPoll_ = true;
  showLockOnce_ = true;
  faultRecheckPending_ = false;
  faultRecheckStep_ = settings_.Redundant() == 1 ? 0 : 2;
  statusRefreshPending_ = 0;
  refreshWaitSteps_ = 0;
  lastRunActed_ = false;
  quietRunsInRow_ = 0;
}

void Poll::RestartPollCycle() {
  for (DeviceState& device : devices_) device.RestartSequence();
  StartTurn(kSwitchUnit);
}

int Poll::TurnStartOf(int device) const {
  return device <= kSwitchUnit ? 0 : slotStart_[std::min(device, kCycleEnd) - 1];
}

void Poll::MoveToTurnOf(int device, int early) { core_.MoveTimeBaseTo(TurnStartOf(device) - early); }

void Poll::StartTurn(int device) {
  MoveToTurnOf(device);
  devices_.OpenOnlyTurnOf(device);
}

void Poll::ShowPollingMarker(int column, bool on) {
  WriteKeepingPosition(screen_, kMarkerRow, column, on ? "*Polling*" : "         ");
}

int Poll::CrossingsUntilDue(int most) const {
  const bool polling = IsPollingScreen(core_.ScreenId());
  // The status refresh counts single steps; the other cases are not
  // waiting for a threshold of the time base.
  if (!polling || statusRefreshPending_ != 0 || faultRecheckPending_ || core_.EditActive()) return 1;
  // The reply or its time-out ends the wait; nothing is due before.
  if (link_.RequestOutstanding()) return most;
  // The cases of the turn logic, for the counter as it will stand.
  for (int k = 1; k < most; ++k) {
    const int t = static_cast<int8_t>(core_.HalfSecondTicks() + k);
    if (t >= TurnStartOf(kCycleEnd)) return k;
    for (const PollTurn& turn : kTurns)
      if (TurnDue(turn, t)) return k;
  }
  return most;
}

void Poll::PollScheduler() {
  Link& link = link_;
  const bool wasOutstanding = link.RequestOutstanding();
  bool acted = false;
  if (!link.RequestOutstanding() && statusRefreshPending_ != 0) {
    acted = StatusRefresh();
  } else if (!link.RequestOutstanding() && faultRecheckPending_) {
    RunFaultRecheckStep();
    acted = true;
  } else if (!link.RequestOutstanding() && !core_.EditActive() && IsPollingScreen(core_.ScreenId())) {
    SetSlotStart();
    acted = RunTurnLogic();
  }
  lastRunActed_ = acted;
  const bool sent = !wasOutstanding && link.RequestOutstanding();
  quietRunsInRow_ = sent || !acted ? 0 : quietRunsInRow_ + 1;
}

}  // namespace trv

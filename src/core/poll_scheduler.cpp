// The poll scheduler: poll cycles measured in half-seconds, one turn per
// device (switch unit, unit A, unit B), one request per call.
#include <algorithm>

#include "core/console.h"
#include "core/main_loop_text.h"
#include "core/poll_scheduler_steps.h"
#include "link/request_catalogue.h"

namespace trv {

namespace {

constexpr int kMarkerRow = 24;
constexpr int kSwitchMarker = 9;
constexpr int kUnitAMarker = 35;
constexpr int kUnitBMarker = 61;

// Runs one call's turn logic; returns whether a case applied.
bool RunTurnLogic(Console& c) {
  Poll& poll = c.poll;
  Core& core = c.core;
  const int t = core.HalfSecondTicks;  // signed
  const bool redundant = c.settings.Redundant() == 1;
  const bool preselect = core.ScreenId == kPreselectScreen;

  if (t < poll.SlotStart[0] && !poll.SlotDone[kSwitchUnit]) {
    poll.PollDevice = kSwitchUnit;
    if (redundant && !preselect) {
      poll.ShowPollingMarker(kUnitAMarker, false);
      poll.ShowPollingMarker(kUnitBMarker, false);
      poll.ShowPollingMarker(kSwitchMarker, true);
      RunDeviceStep(c, kSwitchUnit);
    } else {
      // No switch unit to poll here: straight to unit A's turn.
      poll.StartTurn(kUnitA);
    }
    return true;
  }
  if (t >= poll.SlotStart[0] && !poll.SlotDone[kUnitA]) {
    poll.PollDevice = kUnitA;
    poll.ShowPollingMarker(kUnitBMarker, false);
    if (!preselect) poll.ShowPollingMarker(kSwitchMarker, false);
    poll.ShowPollingMarker(kUnitAMarker, true);
    RunDeviceStep(c, kUnitA);
    return true;
  }
  if (t >= poll.SlotStart[1] && !poll.SlotDone[kUnitB]) {
    poll.PollDevice = kUnitB;
    if (redundant) {
      if (!preselect) poll.ShowPollingMarker(kSwitchMarker, false);
      poll.ShowPollingMarker(kUnitAMarker, false);
      poll.ShowPollingMarker(kUnitBMarker, true);
      RunDeviceStep(c, kUnitB);
    } else {
      // No unit B: idle to the end of the cycle.
      poll.MoveToTurnOf(Poll::kCycleEnd, 1);
      poll.ShowPollingMarker(kUnitAMarker, false);
      poll.SlotDone[kUnitB] = true;
      poll.SlotDone[kSwitchUnit] = false;
    }
    return true;
  }
  if (t >= poll.SlotStart[2]) {
    poll.MoveToTurnOf(kSwitchUnit);  // a new cycle
    return true;
  }
  return false;
}

void SendExtraRequest(Console& c, int device, int type) {
  c.poll.PollDevice = static_cast<uint8_t>(device);
  c.link.SendRequest(type);
}

// One step of the fault re-check after F6: the fault status of every
// device that communicates, switch unit, unit B, unit A.
void RunFaultRecheckStep(Console& c) {
  Poll& poll = c.poll;
  Core& core = c.core;
  core.ReplyScreenId = kStatusScreen;
  ++poll.FaultRecheckStep;
  switch (poll.FaultRecheckStep) {
    case 1:
      if (!core.NoCommunication[kSwitchUnit]) SendExtraRequest(c, kSwitchUnit, kSwitchFaultRequest);
      break;
    case 2:
      if (!core.NoCommunication[kUnitB]) SendExtraRequest(c, kUnitB, kUnitBFaultRequest);
      break;
    case 3:
      if (!core.NoCommunication[kUnitA]) SendExtraRequest(c, kUnitA, kUnitAFaultRequest);
      break;
    default:
      poll.FaultRecheckStep = c.settings.Redundant() == 1 ? 0 : 2;
      poll.FaultRecheckPending = false;
      break;
  }
  // Keys wait for the re-check's requests, not for its steps that send
  // nothing: its last step sends nothing, and after F6 and a quick F4 or F5
  // no other request would come to release them.
  core.KeyboardHeld = c.link.RequestOutstanding();
}

// The status refresh asked for by a command's acknowledgement: after the
// time base has stepped twice, the unit's operating status. Keys wait
// meanwhile, as they would for the request itself. Returns whether the call
// changed anything.
bool StatusRefresh(Console& c) {
  Poll& poll = c.poll;
  Core& core = c.core;
  if (poll.RefreshWaitSteps <= 0) {
    poll.RefreshWaitSteps = 2;
    poll.RefreshWaitLastTick = core.HalfSecondTicks;
    core.KeyboardHeld = true;
    return true;
  }
  if (core.HalfSecondTicks == poll.RefreshWaitLastTick) return false;
  poll.RefreshWaitLastTick = core.HalfSecondTicks;
  if (--poll.RefreshWaitSteps > 0) return true;
  core.ReplyScreenId = kStatusScreen;
  core.KeyboardHeld = true;
  if (poll.StatusRefreshPending == 1)
    SendExtraRequest(c, kUnitA, kUnitAOperatingRequest);
  else
    SendExtraRequest(c, kUnitB, kUnitBOperatingRequest);
  poll.StatusRefreshPending = 0;
  poll.RefreshWaitSteps = 0;
  return true;
}

}  // namespace

void Poll::SetSlotStart() {
  const int baud = c_.settings.BaudIndex();
  const bool slow = baud == 4 || baud == 5;
  SlotStart[0] = slow ? 12 : 8;
  SlotStart[1] = slow ? 24 : 16;
  SlotStart[2] = slow ? 36 : 24;
}

void Poll::InitPollState() {
  SetSlotStart();
  SlotDone[kSwitchUnit] = false;
  SlotDone[kUnitA] = true;
  SlotDone[kUnitB] = true;
  PollDevice = kSwitchUnit;
  for (uint8_t& step : PollStep) step = 1;
  FirstPoll = true;
  ShowLockOnce = true;
  ProgramCheckPending[0] = ProgramCheckPending[1] = true;
  FaultRecheckPending = false;
  FaultRecheckStep = c_.settings.Redundant() == 1 ? 0 : 2;
  StatusRefreshPending = 0;
  RefreshWaitSteps = 0;
  LastRunActed = false;
  QuietRunsInRow = 0;
}

void Poll::RestartPollCycle() {
  for (uint8_t& step : PollStep) step = 1;
  StartTurn(kSwitchUnit);
}

void Poll::MoveToTurnOf(int device, int early) {
  const int at = device <= kSwitchUnit ? 0 : SlotStart[std::min(device, kCycleEnd) - 1];
  c_.core.HalfSecondTicks = static_cast<int8_t>(at - early);
}

void Poll::StartTurn(int device) {
  MoveToTurnOf(device);
  for (int d = 0; d < 3; ++d) SlotDone[d] = d != device;
}

void Poll::ShowPollingMarker(int column, bool on) {
  WriteKeepingPosition(c_.screen(), kMarkerRow, column, on ? "*Polling*" : "         ");
}

int Poll::CrossingsUntilDue(int most) const {
  const Core& core = c_.core;
  const bool polling = IsPollingScreen(core.ScreenId);
  // The status refresh counts single steps; the other cases are not
  // waiting for a threshold of the time base.
  if (!polling || StatusRefreshPending != 0 || FaultRecheckPending || core.EditActive) return 1;
  // The reply or its time-out ends the wait; nothing is due before.
  if (c_.link.RequestOutstanding()) return most;
  // The cases of the turn logic, for the counter as it will stand.
  for (int k = 1; k < most; ++k) {
    const int t = static_cast<int8_t>(core.HalfSecondTicks + k);
    if ((t < SlotStart[0] && !SlotDone[kSwitchUnit]) || (t >= SlotStart[0] && !SlotDone[kUnitA]) ||
        (t >= SlotStart[1] && !SlotDone[kUnitB]) || t >= SlotStart[2])
      return k;
  }
  return most;
}

void Poll::PollScheduler() {
  Link& link = c_.link;
  Core& core = c_.core;
  const bool wasOutstanding = link.RequestOutstanding();
  bool acted = false;
  if (!link.RequestOutstanding() && StatusRefreshPending != 0) {
    acted = StatusRefresh(c_);
  } else if (!link.RequestOutstanding() && FaultRecheckPending) {
    RunFaultRecheckStep(c_);
    acted = true;
  } else if (!link.RequestOutstanding() && !core.EditActive && IsPollingScreen(core.ScreenId)) {
    SetSlotStart();
    acted = RunTurnLogic(c_);
  }
  LastRunActed = acted;
  const bool sent = !wasOutstanding && link.RequestOutstanding();
  QuietRunsInRow = sent || !acted ? 0 : QuietRunsInRow + 1;
}

}  // namespace trv

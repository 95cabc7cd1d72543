// The request sequences of the three polling screens, and one step of a
// device's turn.
#include "core/poll_scheduler_steps.h"

#include "core/console.h"
#include "core/main_loop_text.h"
#include "link/request_catalogue.h"

namespace trv {

namespace poll_steps {

namespace {

constexpr Step kStatusSwitch[] = {
    {{kSwitchIdentificationRequest, 0}, kFirstPoll},
    {{kSwitchOperatingRequest, 0}, 0},
    {{kSwitchMaintenanceRequest, 0}, 0},
    {{kSwitchLockRequest, 0}, kWhileShowLockOnce},
    {{kSwitchFaultRequest, 0}, kEndsTurn},
};
constexpr Step kStatusUnit[] = {
    {{kUnitAIdentificationRequest, kUnitBIdentificationRequest}, kEndsTurn},
    {{kUnitAOperatingRequest, kUnitBOperatingRequest}, 0},
    {{kUnitAMaintenanceRequest, kUnitBMaintenanceRequest}, 0},
    {{kUnitALockRequest, kUnitBLockRequest}, kWhileProgramCheck},
    {{kUnitAProgramsRequest, kUnitBProgramsRequest}, kWhileProgramCheck | kEndsProgramCheck},
    {{kUnitAFaultRequest, kUnitBFaultRequest}, kEndsTurn},
};
constexpr Step kPreselectUnit[] = {
    {{kUnitAIdentificationRequest, kUnitBIdentificationRequest}, kEndsTurn},
    {{kUnitAPreselectRequest, kUnitBPreselectRequest}, kEndsTurn},
};
constexpr Step kCommSwitch[] = {
    {{kSwitchIdentificationRequest, 0}, kFirstPoll},
    {{kSwitchAddressRequest, 0}, 0},
    {{kSwitchBaudRequest, 0}, 0},
    {{kSwitchParityRequest, 0}, 0},
    {{kSwitchLockRequest, 0}, kEndsTurn},
};
constexpr Step kCommUnit[] = {
    {{kUnitAIdentificationRequest, kUnitBIdentificationRequest}, kFirstPoll},
    {{kUnitAAddressRequest, kUnitBAddressRequest}, 0},
    {{kUnitABaudRequest, kUnitBBaudRequest}, 0},
    {{kUnitAParityRequest, kUnitBParityRequest}, 0},
    {{kUnitALockRequest, kUnitBLockRequest}, 0},
    {{kUnitARfjRequest, kUnitBRfjRequest}, 0},
    {{kUnitARswRequest, kUnitBRswRequest}, 0},
    {{kUnitALfeRequest, kUnitBLfeRequest}, 0},
    {{kUnitALpeRequest, kUnitBLpeRequest}, 0},
    {{kUnitAXfeRequest, kUnitBXfeRequest}, kEndsTurn},
};

template <std::size_t N>
constexpr Sequence Of(const Step (&steps)[N], bool duplicateCheck = false, bool singleStep = false) {
  return Sequence{steps, static_cast<uint8_t>(N), duplicateCheck, singleStep};
}

// By PollSequence (kStatus, kPreselect, kCommUtil), then switch unit / unit.
constexpr Sequence kSequences[3][2] = {
    {Of(kStatusSwitch), Of(kStatusUnit, true)},
    {Sequence{nullptr, 0, false, false}, Of(kPreselectUnit, false, true)},
    {Of(kCommSwitch), Of(kCommUnit)},
};

}  // namespace

const Sequence* SequenceFor(PollSequence sequence, int device) {
  if (sequence == PollSequence::kNone || device < 0 || device > 2) return nullptr;
  const Sequence& s = kSequences[static_cast<int>(sequence) - 1][device == kSwitchUnit ? 0 : 1];
  return s.steps != nullptr ? &s : nullptr;
}

}  // namespace poll_steps

namespace {

constexpr int kDuplicateColumn[3] = {0, 37, 63};

int NextDevice(int device) { return (device + 1) % 3; }

bool IsDuplicateAddress(Console& c, int unit) {
  const auto& own = c.screens.CommUtil(unit, kCommAddress).value;
  const int other = unit == kUnitA ? kUnitB : kUnitA;
  return own == c.screens.CommUtil(kSwitchUnit, kCommAddress).value || own == c.screens.CommUtil(other, kCommAddress).value;
}

}  // namespace

void EndTurn(Console& c, int device) {
  c.poll.SlotDone[device] = true;
  c.poll.SlotDone[NextDevice(device)] = false;
}

void RunDeviceStep(Console& c, int device) {
  using namespace poll_steps;
  Poll& poll = c.poll;
  Core& core = c.core;
  const Sequence* seq = SequenceFor(PollSequenceOf(core.ScreenId), device);
  if (seq == nullptr) return;

  if (seq->duplicateCheck && IsDuplicateAddress(c, device)) {
    WriteKeepingPosition(c.screen(), 2, kDuplicateColumn[device], "Duplicate Address",
                         c.colours.FaultColour, c.colours.TextColour);
    core.NoCommunication[device] = true;
    EndTurn(c, device);
    return;
  }

  uint8_t& step = poll.PollStep[device];
  if (seq->singleStepTurns)
    step = core.NoCommunication[device] ? 1 : 2;
  else if (core.NoCommunication[device])
    step = 1;
  else if (step >= seq->count)
    step = 2;
  else
    ++step;
  if (step < 1) step = 1;

  core.ReplyScreenId = core.ScreenId;
  core.KeyboardHeld = true;

  const Step& row = seq->steps[step - 1];
  const int unit = device == kUnitB ? 1 : 0;  // index into ProgramCheckPending and type
  bool send = true;
  if ((row.flags & kWhileShowLockOnce) && !poll.ShowLockOnce) send = false;
  if ((row.flags & kWhileProgramCheck) && !poll.ProgramCheckPending[unit]) send = false;

  if (send) {
    const int type = row.type[device == kSwitchUnit ? 0 : unit];
    if (row.flags & kWhileShowLockOnce) poll.ShowLockOnce = false;
    if (row.flags & kEndsProgramCheck) poll.ProgramCheckPending[unit] = false;
    c.link.RequestType = static_cast<uint8_t>(type);
    c.link.SendRequest(type);
    if (row.flags & kFirstPoll) {
      if (poll.FirstPoll) {
        poll.FirstPoll = false;
        poll.SlotDone[NextDevice(device)] = false;  // own turn stays open
      } else {
        EndTurn(c, device);
      }
    }
  }
  if (row.flags & kEndsTurn) EndTurn(c, device);
}

}  // namespace trv

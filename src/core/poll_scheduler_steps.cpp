// The request sequences of the three polling screens, and one step of a
// device's turn.
#include "core/poll_scheduler_steps.h"

#include "core/console.h"
#include "core/main_loop_text.h"

namespace trv {

namespace poll_steps {

namespace {

constexpr Step kStatusSwitch[] = {
    {{1, 0}, kFirstPoll},
    {{2, 0}, 0},
    {{3, 0}, 0},
    {{34, 0}, kWhileShowLockOnce},
    {{4, 0}, kEndsTurn},
};
constexpr Step kStatusUnit[] = {
    {{5, 9}, kEndsTurn},
    {{6, 10}, 0},
    {{7, 11}, 0},
    {{38, 44}, kWhileProgramCheck},
    {{50, 51}, kWhileProgramCheck | kEndsProgramCheck},
    {{8, 12}, kEndsTurn},
};
constexpr Step kPreselectUnit[] = {
    {{5, 9}, kEndsTurn},
    {{21, 22}, kEndsTurn},
};
constexpr Step kCommSwitch[] = {
    {{1, 0}, kFirstPoll},
    {{31, 0}, 0},
    {{32, 0}, 0},
    {{33, 0}, 0},
    {{34, 0}, kEndsTurn},
};
constexpr Step kCommUnit[] = {
    {{5, 9}, kFirstPoll},
    {{35, 41}, 0},
    {{36, 42}, 0},
    {{37, 43}, 0},
    {{38, 44}, 0},
    {{39, 45}, 0},
    {{80, 81}, 0},
    {{40, 46}, 0},
    {{70, 71}, 0},
    {{60, 61}, kEndsTurn},
};

template <std::size_t N>
constexpr Sequence Of(const Step (&steps)[N], bool duplicateCheck = false, bool singleStep = false) {
  return Sequence{steps, static_cast<uint8_t>(N), duplicateCheck, singleStep};
}

constexpr Sequence kSequences[3][2] = {
    {Of(kStatusSwitch), Of(kStatusUnit, true)},
    {Sequence{nullptr, 0, false, false}, Of(kPreselectUnit, false, true)},
    {Of(kCommSwitch), Of(kCommUnit)},
};

}  // namespace

const Sequence* SequenceFor(int screenId, int device) {
  if (screenId < kStatusScreen || screenId > kCommUtilScreen || device < 0 || device > 2) return nullptr;
  const Sequence& s = kSequences[screenId - 1][device == kSwitchUnit ? 0 : 1];
  return s.steps != nullptr ? &s : nullptr;
}

}  // namespace poll_steps

namespace {

constexpr int kDuplicateColumn[3] = {0, 37, 63};

int NextDevice(int device) { return (device + 1) % 3; }

bool IsDuplicateAddress(Console& c, int unit) {
  const auto& own = c.screens.CommUtil(unit, 0).value;
  const int other = unit == kUnitA ? kUnitB : kUnitA;
  return own == c.screens.CommUtil(kSwitchUnit, 0).value || own == c.screens.CommUtil(other, 0).value;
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
  const Sequence* seq = SequenceFor(core.ScreenId, device);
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

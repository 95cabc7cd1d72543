// One step of a device's turn on a polling screen.
#include "core/poll_scheduler_steps.h"

#include "core/console.h"
#include "core/main_loop_text.h"
#include "link/request_catalogue.h"

namespace trv {

namespace poll_steps {

const Sequence* SequenceFor(PollSequence sequence, int device) {
  if (sequence == PollSequence::kNone || device < 0 || device > 2) return nullptr;
  // The kinds' turns are held in the order of the sequences: status,
  // pre-select, comm/util.
  const Sequence& s = CapabilitiesOf(DeviceAt(device).kind).pollOn[static_cast<int>(sequence) - 1];
  // A kind without polling on this screen has a null steps pointer, which callers see as nullptr.
  return s.steps != nullptr ? &s : nullptr;
}

}  // namespace poll_steps

namespace {

constexpr int kDuplicateColumn[3] = {0, 37, 63};

int NextDevice(int device) { return (device + 1) % 3; }

// Compares the unit's address with the switch unit's and the other unit's, so two units sharing
// one address are both reported.
bool IsDuplicateAddress(Console& c, int unit) {
  const auto& own = c.screens.CommUtil(unit, kCommAddress).value;
  const int other = unit == kUnitA ? kUnitB : kUnitA;
  return own == c.screens.CommUtil(kSwitchUnit, kCommAddress).value || own == c.screens.CommUtil(other, kCommAddress).value;
}

}  // namespace

// Opening the next turn does not start it: the scheduler also waits for that device's slot. After
// unit B the modulo wraps to the switch unit, which runs once the counter is back below the first
// slot start.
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
    // No request goes out for a duplicate, so the flag is set here instead of after a time-out.
    core.NoCommunication[device] = true;
    EndTurn(c, device);
    return;
  }

  uint8_t& step = poll.PollStep[device];
  // Step 1 repeats while the device is silent. Once it answers, steps run from 2 to count and wrap
  // to 2: with count 4, that is 1, 2, 3, 4, 2.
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
  const int unit = device == kUnitB ? 1 : 0;  // index into ProgramCheckPending
  bool send = true;
  if ((row.flags & kWhileShowLockOnce) && !poll.ShowLockOnce) send = false;
  if ((row.flags & kWhileProgramCheck) && !poll.ProgramCheckPending[unit]) send = false;

  if (send) {
    const int type = RequestTypeOf(device, row.word);
    if (row.flags & kWhileShowLockOnce) poll.ShowLockOnce = false;
    if (row.flags & kEndsProgramCheck) poll.ProgramCheckPending[unit] = false;
    c.link.SendRequest(type);
    if (row.flags & kFirstPoll) {
      if (poll.FirstPoll) {
        poll.FirstPoll = false;
        // On the first poll the switch unit can keep stepping until unit A's slot begins.
        poll.SlotDone[NextDevice(device)] = false;  // own turn stays open
      } else {
        EndTurn(c, device);
      }
    }
  }
  // Outside the send block, so a skipped step still ends the turn.
  if (row.flags & kEndsTurn) EndTurn(c, device);
}

}  // namespace trv

// One step of a device's turn on a polling screen.
#include "poll/poll_scheduler_steps.h"

#include "core/core.h"
#include "poll/poll.h"
#include "screens/colour_roles.h"
#include "devices/device_state.h"
#include "link/link.h"
#include "screens/screens.h"
#include "core/main_loop_text.h"
#include "link/request_catalogue.h"

namespace trv {

namespace poll_steps {

const Sequence* SequenceFor(PollSequence sequence, int device) {
  if (sequence == PollSequence::kNone || device < 0 || device >= kDeviceCount) return nullptr;
  // The kinds' turns are held in the order of the sequences: status,
  // pre-select, comm/util.
  const Sequence& s = CapabilitiesOf(DeviceAt(device).kind).pollOn[static_cast<int>(sequence) - 1];
  // An entry without steps yields nullptr, on which RunDeviceStep returns with the turn still
  // open.
  return s.steps != nullptr ? &s : nullptr;
}

}  // namespace poll_steps

namespace {

constexpr int kDuplicateColumn[kDeviceCount] = {0, 37, 63};

// Wraps from unit B (2) to the switch unit (0).
int NextDevice(int device) { return (device + 1) % kDeviceCount; }

}  // namespace

bool Poll::IsDuplicateAddress(int unit) {
  const auto& own = screens_.CommUtil(unit, kCommAddress).value;
  const int other = unit == kUnitA ? kUnitB : kUnitA;
  return own == screens_.CommUtil(kSwitchUnit, kCommAddress).value ||
         own == screens_.CommUtil(other, kCommAddress).value;
}

// Opens the next turn without moving the time base: after unit B, the switch unit's turn is not
// due until the count is back below unit A's slot.
void Poll::EndTurn(int device) {
  devices_.At(device).EndTurn();
  devices_.At(NextDevice(device)).OpenTurn();
}

void Poll::RunDeviceStep(int device) {
  using namespace poll_steps;
  const Sequence* seq = SequenceFor(PollSequenceOf(core_.ScreenId()), device);
  if (seq == nullptr) return;
  DeviceState& state = devices_.At(device);

  if (seq->duplicateCheck && IsDuplicateAddress(device)) {
    WriteKeepingPosition(screen_, 2, kDuplicateColumn[device], "Duplicate Address", colours_.FaultColour,
                         colours_.TextColour);
    state.LoseCommunication();
    EndTurn(device);
    return;
  }

  // Step 1 repeats while the device does not communicate; after that the steps wrap to 2, not 1:
  // with a count of 5, step 5 is followed by 2. Single-step turns use only 1 or 2.
  int step = state.PollStep();
  if (seq->singleStepTurns)
    step = state.NoCommunication() ? 1 : 2;
  else if (state.NoCommunication())
    step = 1;
  else if (step >= seq->count)
    step = 2;
  else
    ++step;
  if (step < 1) step = 1;
  state.SetPollStep(static_cast<uint8_t>(step));

  core_.SendForScreenShown();
  core_.HoldKeys();

  const Step& row = seq->steps[step - 1];
  // A failed condition skips the request only: the step is already stored, so the next call goes
  // on from it.
  bool send = true;
  if ((row.flags & kWhileShowLockOnce) && !showLockOnce_) send = false;
  if ((row.flags & kWhileProgramCheck) && !state.ProgramCheckPending()) send = false;

  if (send) {
    const int type = RequestTypeOf(device, row.word);
    if (row.flags & kWhileShowLockOnce) showLockOnce_ = false;
    if (row.flags & kEndsProgramCheck) state.EndProgramCheck();
    link_.SendRequest(type);
    // On the first such poll after InitPollState both this turn and the next are open; later ones
    // hand over at once.
    if (row.flags & kFirstPoll) {
      if (firstPoll_) {
        firstPoll_ = false;
        devices_.At(NextDevice(device)).OpenTurn();  // own turn stays open
      } else {
        EndTurn(device);
      }
    }
  }
  // Stands outside the send test so that a skipped step still hands the turn over.
  if (row.flags & kEndsTurn) EndTurn(device);
}

}  // namespace trv

// The port found again after its device had gone (an adapter plugged back).
#include "core/console.h"

namespace trv {

void Core::RestartAfterReconnection() {
  Link& link = c_.link;
  Poll& poll = c_.poll;
  const bool pollingScreen = IsPollingScreen(ScreenId);
  if (link.RequestOutstanding() && !link.Requests().IsCommand()) {
    // The frame went out on a dead line: nothing will answer it.
    link.StopReplyTimer();
    link.ReplyTimedOut = false;
    link.FinishRequest();
    KeyboardHeld = false;
    reception.Reset();
  }
  if (!pollingScreen || EditActive) return;
  // The device whose turn it was gets it again from its slot's start,
  // instead of waiting for the cycle's end.
  const int device = poll.PollDevice <= 2 ? poll.PollDevice : 0;
  poll.SetSlotStart();
  poll.StartTurn(device);
}

}  // namespace trv

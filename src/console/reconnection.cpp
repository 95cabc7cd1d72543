// The port found again after its device had gone (an adapter plugged back).
#include "console/console.h"

namespace trv {

void Core::RestartAfterReconnection() {
  Link& link = c_.link;
  Poll& poll = c_.poll;
  const bool pollingScreen = IsPollingScreen(screenId_);
  if (link.RequestOutstanding() && !link.Requests().IsCommand()) {
    // The frame went out on a dead line: nothing will answer it.
    link.StopReplyTimer();
    link.ReplyTimedOut = false;
    link.FinishRequest();
    keyboardHeld_ = false;
    reception.Reset();
  }
  if (!pollingScreen || editActive_) return;
  // The device whose turn it was gets it again from its slot's start,
  // instead of waiting for the cycle's end.
  const int device = poll.PollDevice() < kDeviceCount ? poll.PollDevice() : kSwitchUnit;
  poll.SetSlotStart();
  poll.StartTurn(device);
}

}  // namespace trv

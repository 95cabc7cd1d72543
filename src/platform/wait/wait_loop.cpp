#include "platform/wait/wait_loop.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace trv {

void WaitLoop::WaitForEvent(int64_t deadlineNs, int keyboardFd) {
  Wait(deadlineNs, keyboardFd);
  Pump();
}

void WaitLoop::Wait(int64_t deadlineNs, int keyboardFd) {
  const int64_t now = clock_.MonotonicNs();
  if (deadlineNs <= now) {
    keyboardSignalled_ = true;  // not looked at: keys may be waiting
    return;
  }
  int64_t wake = std::min(deadlineNs, timers_.NextExpiryNs());
  fds_.clear();
  line_.AddToWait(fds_, wake);
  const std::size_t lineCount = fds_.size();
  int keyboardSlot = -1;
  if (keyboardFd >= 0 && keyboardFd != deadKeyboardFd_) {
    keyboardSlot = static_cast<int>(fds_.size());
    fds_.push_back(pollfd{keyboardFd, POLLIN, 0});
  }
  sources_.Collect(fds_, wake);

  const int64_t waitNs = std::max<int64_t>(wake - now, 0);
  timespec timeout{static_cast<time_t>(waitNs / 1'000'000'000), static_cast<long>(waitNs % 1'000'000'000)};
  const int ready = ppoll(fds_.data(), fds_.size(), wake == INT64_MAX ? nullptr : &timeout, nullptr);
  if (ready < 0) {
    for (pollfd& p : fds_) p.revents = 0;  // interrupted: nothing is known to be ready
  }
  line_.Serve(fds_.data(), lineCount);
  // Without an answer from poll() the keyboard may hold keys; with one, it
  // is known.
  keyboardSignalled_ = ready < 0 || keyboardSlot < 0 || fds_[keyboardSlot].revents != 0;
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
  if (ready > 0 && keyboardSlot >= 0 && (fds_[keyboardSlot].revents & kGone)) {
    // A terminal that went away would wake every wait at once from now on.
    deadKeyboardFd_ = keyboardFd;
  }
  sources_.Serve(fds_);
}

}  // namespace trv

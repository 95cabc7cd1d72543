#include "platform/wait/virtual_wait.h"

#include <poll.h>

#include <algorithm>
#include <climits>

namespace trv {

void VirtualWait::WaitForEvent(int64_t deadlineNs, int /*keyboardFd*/) {
  const int64_t now = clock_.MonotonicNs();
  std::vector<pollfd> fds;
  int64_t lineWake = INT64_MAX;
  line_.AddToWait(fds, lineWake);
  const std::size_t lineCount = fds.size();
  int64_t sourceWake = INT64_MAX;
  sources_.Collect(fds, sourceWake);
  if (deadlineNs > now) {
    // Only events still ahead count: one already due has been seen, and
    // waiting for it again would hold virtual time still for ever.
    int64_t wake = deadlineNs;
    auto consider = [&](int64_t t) {
      if (t > now) wake = std::min(wake, t);
    };
    consider(lineWake);
    consider(timers_.NextExpiryNs());
    for (const auto& source : virtualClock_.wakeSources) {
      if (source) consider(source());
    }
    consider(sourceWake);
    virtualClock_.AdvanceTo(wake);
  }
  if (!fds.empty() && ::poll(fds.data(), fds.size(), 0) < 0) {
    for (pollfd& p : fds) p.revents = 0;
  }
  line_.Serve(fds.data(), lineCount);
  Pump();
  sources_.Serve(fds);
}

}  // namespace trv

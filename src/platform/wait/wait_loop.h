// The program's wait: a single ppoll() over the line, the keyboard and
// every other wait source, until the earliest moment any of them or the
// tick timers need. Each kind of line joins it as a wait source of its own,
// so that how the keyboard is watched, how an interrupted wait is read and
// how a terminal that went away is left out is written once for all of them.
#pragma once

#include <poll.h>

#include <cstdint>
#include <vector>

#include "platform/wait/wait_service.h"

namespace trv {

class WaitLoop : public WaitService {
 public:
  using WaitService::WaitService;

  // Blocks until a descriptor is ready, a timer is due or the monotonic
  // deadline passes, then serves the line first and the other sources
  // after it (each sees its own descriptors, also after an interrupted
  // wait, with nothing ready), then pumps. Only pumps, serving nobody,
  // when the deadline has passed already.
  void WaitForEvent(int64_t deadlineNs, int keyboardFd) override;

  // False when the last wait watched the keyboard and saw nothing arrive
  // on it; true where it could not tell.
  bool KeyboardSignalled() const override { return keyboardSignalled_; }

 private:
  void Wait(int64_t deadlineNs, int keyboardFd);

  std::vector<pollfd> fds_;  // kept between waits to spare an allocation
  int deadKeyboardFd_ = -1;  // a keyboard descriptor that hung up
  bool keyboardSignalled_ = true;
};

}  // namespace trv

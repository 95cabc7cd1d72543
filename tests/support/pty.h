// One pseudo-terminal pair for tests of the real serial service. The slave
// descriptor is opened before the service locks the line, so that a test can
// read its settings back; the master is the far end of the line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/time/system_clock.h"

namespace trv::testing {

struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slavePath = ptsname(master);
    slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~Pty() { CloseAll(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  void CloseAll() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
    slave = master = -1;
  }
  // Writes bytes from the far end; false if they did not all go.
  bool Send(const std::string& bytes) const {
    return write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // What the console put on the line: until expected characters came, or
  // the last one is `last` (when given), or withinMs passed.
  std::string Receive(std::size_t expected, int64_t withinMs = 1000, int last = -1) const {
    std::string got;
    const int64_t end = clock.MonotonicNs() + withinMs * 1'000'000;
    while (got.size() < expected && !(last >= 0 && !got.empty() && got.back() == last) &&
           clock.MonotonicNs() < end) {
      pollfd p{master, POLLIN, 0};
      poll(&p, 1, 20);
      char buf[256];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  int master = -1;
  int slave = -1;
  std::string slavePath;
  mutable SystemClock clock;
};

}  // namespace trv::testing

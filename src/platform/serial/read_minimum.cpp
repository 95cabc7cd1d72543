// The kernel's own termios record and ioctls: this file must not see the C
// library's <termios.h>, whose struct termios is another layout.
#include "platform/serial/read_minimum.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

namespace trv {

bool ReadMinimum::Set(int fd, std::size_t count) {
  static_assert(sizeof(struct termios) <= sizeof settings_);
  struct termios kernel {};
  if (known_) {
    std::memcpy(&kernel, settings_.data(), sizeof kernel);
  } else if (ioctl(fd, TCGETS, &kernel) != 0) {
    return false;
  }
  kernel.c_cc[VMIN] = static_cast<cc_t>(count);
  kernel.c_cc[VTIME] = 0;  // else VMIN would not hold poll() back
  if (ioctl(fd, TCSETS, &kernel) != 0) {
    known_ = false;
    return false;
  }
  std::memcpy(settings_.data(), &kernel, sizeof kernel);
  known_ = true;
  return true;
}

}  // namespace trv

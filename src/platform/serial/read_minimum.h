// Setting a terminal device's VMIN alone, in one system call.
//
// The C library's tcsetattr() reads the settings before and after it sets
// them (three calls); a reply that is paced (reply_pacing.h) changes VMIN
// twice per frame, so here the kernel's own settings record is read once
// and then only written.
#pragma once

#include <array>
#include <cstddef>

namespace trv {

class ReadMinimum {
 public:
  // Sets the device's VMIN (and VTIME 0); false when the device refuses.
  bool Set(int fd, std::size_t count);
  // The device's settings were changed otherwise: read them again first.
  void Forget() { known_ = false; }

 private:
  alignas(8) std::array<unsigned char, 64> settings_{};  // the kernel's record
  bool known_ = false;
};

}  // namespace trv

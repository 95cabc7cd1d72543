// The simulator's serial line in the program: a pseudo-terminal it creates
// (the console opens the slave side), or a real serial device.
#pragma once

#include <memory>
#include <string>

#include "line.h"
#include "model.h"

namespace lk70sim {

class SimPort {
 public:
  ~SimPort();
  SimPort(const SimPort&) = delete;
  SimPort& operator=(const SimPort&) = delete;

  // A new pseudo-terminal, raw, 9600 baud; nullptr with error set on failure.
  static std::unique_ptr<SimPort> OpenPty(std::string& error);
  // A serial device set to line; nullptr with error set on failure.
  static std::unique_ptr<SimPort> OpenDevice(const std::string& path, const Line& line, std::string& error);

  int fd() const { return fd_; }
  // The slave's path, or the device's.
  const std::string& path() const { return path_; }
  bool isPty() const { return slaveFd_ >= 0; }

  // The line settings the far end is using now. On a pseudo-terminal they
  // are read from the slave side, where the console set them; a pty keeps
  // the speed, the stop bits and odd parity, but shows even parity and no
  // parity alike. On a real device the UART checks them, so this returns
  // the settings the device was set to.
  HeardLine Heard() const;
  // Sets a real device's line (after the last reply at the old settings has
  // drained). Does nothing on a pseudo-terminal.
  bool Apply(const Line& line, std::string& error);
  const Line& applied() const { return applied_; }

 private:
  SimPort() = default;
  int fd_ = -1;
  int slaveFd_ = -1;
  std::string path_;
  Line applied_;
};

// termios speed constant of a rate, or 0.
unsigned SpeedConstant(uint32_t speed);
// The rate of a termios speed constant, or 0.
uint32_t SpeedOfConstant(unsigned constant);

}  // namespace lk70sim

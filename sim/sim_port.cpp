/*
 * Opens and configures the simulator's end of a serial line, either as a pseudo-terminal master or
 * as a real terminal device. In both cases fd_ is the descriptor the program works with; a valid
 * slaveFd_ marks the pseudo-terminal, and Apply and Heard branch on it. When an open function
 * fails part way, the destructor closes what was opened by then.
 */
#include "sim_port.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace lk70sim {

namespace {

struct SpeedPair { uint32_t rate; speed_t constant; };
constexpr std::array<SpeedPair, 7> kSpeeds = {{
    {300, B300}, {600, B600}, {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
}};

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

void MakeRaw(termios& t, const Line& line) {
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  // Seven data bits go with parity and eight without, so the data and parity bits together come to
  // eight either way.
  t.c_cflag |= line.parity == Parity::None ? CS8 : CS7;
  if (line.parity != Parity::None) t.c_cflag |= PARENB;
  if (line.parity == Parity::Odd) t.c_cflag |= PARODD;
  if (line.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  // A rate missing from the table yields 0, which termios would take as a hang-up request, so 9600
  // is used instead.
  const speed_t s = SpeedConstant(line.speed) ? SpeedConstant(line.speed) : B9600;
  cfsetispeed(&t, s);
  cfsetospeed(&t, s);
}

}  // namespace

unsigned SpeedConstant(uint32_t speed) {
  for (const SpeedPair& p : kSpeeds) {
    if (p.rate == speed) return p.constant;
  }
  return 0;
}

uint32_t SpeedOfConstant(unsigned constant) {
  for (const SpeedPair& p : kSpeeds) {
    if (p.constant == constant) return p.rate;
  }
  return 0;
}

SimPort::~SimPort() {
  if (slaveFd_ >= 0) close(slaveFd_);
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<SimPort> SimPort::OpenPty(std::string& error) {
  std::unique_ptr<SimPort> port(new SimPort);
  port->fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (port->fd_ < 0) {
    error = Errno("posix_openpt");
    return nullptr;
  }
  // The slave side cannot be opened until both calls have succeeded.
  if (grantpt(port->fd_) != 0 || unlockpt(port->fd_) != 0) {
    error = Errno("grantpt/unlockpt");
    return nullptr;
  }
  char name[128];
  if (ptsname_r(port->fd_, name, sizeof name) != 0) {
    error = Errno("ptsname");
    return nullptr;
  }
  port->path_ = name;
  // Holding the slave open keeps the master readable while no console has
  // it open, and is where the console's line settings are read from.
  port->slaveFd_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (port->slaveFd_ < 0) {
    error = Errno("open " + port->path_);
    return nullptr;
  }
  termios t{};
  // The slave starts raw so that the terminal layer neither echoes nor rewrites characters before
  // a console sets its own mode.
  if (tcgetattr(port->slaveFd_, &t) == 0) {
    MakeRaw(t, Line{});
    tcsetattr(port->slaveFd_, TCSANOW, &t);
  }
  return port;
}

std::unique_ptr<SimPort> SimPort::OpenDevice(const std::string& path, const Line& line, std::string& error) {
  std::unique_ptr<SimPort> port(new SimPort);
  port->path_ = path;
  port->fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (port->fd_ < 0) {
    error = Errno("open " + path);
    return nullptr;
  }
  if (!isatty(port->fd_)) {
    error = path + " is not a serial line";
    return nullptr;
  }
  if (!port->Apply(line, error)) return nullptr;
  return port;
}

bool SimPort::Apply(const Line& line, std::string& error) {
  // Recorded before the early return, so applied() also reports the requested line on a
  // pseudo-terminal.
  applied_ = line;
  if (isPty()) return true;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) {
    error = Errno("tcgetattr " + path_);
    return false;
  }
  MakeRaw(t, line);
  tcdrain(fd_);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) {
    error = Errno("tcsetattr " + path_);
    return false;
  }
  return true;
}

HeardLine SimPort::Heard() const {
  HeardLine h;
  h.speed = applied_.speed;
  h.parity = applied_.parity;
  h.stopBits = applied_.stopBits;
  if (!isPty()) return h;
  termios t{};
  // If the slave cannot be read, the settings last applied stand in.
  if (tcgetattr(slaveFd_, &t) != 0) return h;
  // A rate outside the table is reported as 0.
  h.speed = SpeedOfConstant(cfgetospeed(&t));
  h.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  if (t.c_cflag & PARODD) {
    h.parity = Parity::Odd;
  } else {
    h.parity = (t.c_cflag & PARENB) ? Parity::Even : Parity::None;
    h.evenNoneAlike = true;
  }
  return h;
}

}  // namespace lk70sim

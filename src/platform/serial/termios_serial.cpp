#include "platform/serial/termios_serial.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/serial/line_kinds.h"

namespace trv {

namespace {

int StatusForOpenErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
      return kSerialNoDevice;
    case EACCES:
    case EPERM:
    case EROFS:
      return kSerialPermission;
    case EBUSY:
    case EWOULDBLOCK:
      return kSerialBusy;
    case ENOTTY:
      return kSerialNotATerminal;
    default:
      return kSerialOtherError;
  }
}

bool SpeedCode(uint32_t speed, speed_t& code) {
  struct Entry { uint32_t speed; speed_t code; };
  static constexpr Entry kSpeeds[] = {
      {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
      {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
      {57600, B57600}, {115200, B115200},
  };
  for (const Entry& e : kSpeeds) {
    if (e.speed == speed) {
      code = e.code;
      return true;
    }
  }
  return false;
}

tcflag_t DataBitsFlag(int dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// The device's group and whether this process is in it.
void DeviceGroup(const std::string& path, std::string& name, bool& member) {
  name.clear();
  member = false;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return;
  if (const group* g = getgrgid(st.st_gid)) name = g->gr_name;
  if (st.st_gid == getegid()) member = true;
  gid_t groups[256];
  const int count = getgroups(256, groups);
  for (int i = 0; i < count; ++i) member = member || groups[i] == st.st_gid;
}

}  // namespace

std::string OpenPermissionHint(int error, const std::string& deviceGroup, bool inDeviceGroup) {
  if (error == EACCES) {
    if (!inDeviceGroup && !deviceGroup.empty()) return "add the user to the " + deviceGroup + " group";
    return "the device's permissions refuse this user";
  }
  if (error == EPERM) {
    return "the system refuses the device whatever its permissions (a service's DevicePolicy= and "
           "DeviceAllow=, a security module)";
  }
  return "";
}

TermiosSerial::TermiosSerial(Clock& clock) : clock_(clock) {}

TermiosSerial::~TermiosSerial() { Close(); }

std::string TermiosSerial::DevicePathFor(int comPortIndex) { return PortNameOf(comPortIndex); }

int TermiosSerial::Open(int comPortIndex, std::size_t rxSize, std::size_t /*txSize*/) {
  Close();
  openFailure_.clear();
  const std::string path = DevicePathFor(comPortIndex);
  if (path.empty()) {
    openFailure_ = "COM" + std::to_string(comPortIndex + 1) + ": no such port (COM1 to COM4)";
    return kSerialBadPort;
  }
  path_ = path;
  port_ = comPortIndex;
  rx_.Open(rxSize);
  txQueue_.clear();
  receptionOn_ = true;
  transmissionHeld_ = false;
  rtsRaised_ = true;
  const int status = OpenDevice();
  if (status != kSerialOk) return status;
  open_ = true;
  return kSerialOk;
}

int TermiosSerial::OpenFailed(int status, int error, const char* what) {
  openFailure_ = path_ + ": ";
  if (what != nullptr) {
    openFailure_ += what;
    openFailure_ += " (";
  }
  openFailure_ += std::strerror(error);
  if (what != nullptr) openFailure_ += ")";
  return status;
}

int TermiosSerial::OpenDevice() {
  const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    const int status = OpenFailed(StatusForOpenErrno(error), error);
    std::string group;
    bool member = false;
    if (error == EACCES) DeviceGroup(path_, group, member);
    const std::string hint = OpenPermissionHint(error, group, member);
    if (!hint.empty()) openFailure_ += " (" + hint + ")";
    return status;
  }
  if (!isatty(fd)) {
    const int error = errno;
    ::close(fd);
    return OpenFailed(kSerialNotATerminal, error, "not a serial line");
  }
  // The advisory lock is what serial tools agree on; TIOCEXCL also turns
  // away programs that do not take it (root is let through, the lock is not).
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return OpenFailed(kSerialBusy, error, "held by another program");
    return OpenFailed(kSerialOtherError, error);
  }
  ioctl(fd, TIOCEXCL);

  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == ENOTTY) return OpenFailed(kSerialNotATerminal, error, "not a serial line");
    return OpenFailed(kSerialOtherError, error);
  }
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY | IGNPAR | ISTRIP);
  // Characters received with a parity or framing error are marked, so that
  // the reply they belong to can be given up instead of decoded.
  tio.c_iflag |= INPCK | PARMRK;
  // VMIN 1 makes a read without data fail with EAGAIN, so that a read of 0
  // means the line was hung up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &tio);
  fd_ = fd;
  int modemLines = 0;
  hasModemLines_ = ioctl(fd_, TIOCMGET, &modemLines) == 0;
  ApplyLine();
  ApplyModemLines(true);
  // Whatever waited on the device from before the port was opened is stale.
  tcflush(fd_, TCIOFLUSH);

  int lineStatus = 0;
  lineStatusKnown_ = ioctl(fd_, TIOCSERGETLSR, &lineStatus) == 0;
  inputReady_ = false;  // flushed just now
  txInFlight_ = false;
  drainPending_ = false;
  wireFreeAtNs_ = 0;
  marks_.Reset();
  return kSerialOk;
}

void TermiosSerial::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pacing_.Reset();
  open_ = false;
  txQueue_.clear();
  rx_.Clear();
  txInFlight_ = false;
  drainPending_ = false;
}

void TermiosSerial::ApplyLine() {
  if (fd_ < 0) return;
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) return;
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
  tio.c_cflag |= DataBitsFlag(line_.dataBits);
  if (line_.parityCode == kParityEven) tio.c_cflag |= PARENB;
  if (line_.parityCode == kParityOdd) tio.c_cflag |= PARENB | PARODD;
  if (line_.stopBits == 2) tio.c_cflag |= CSTOPB;
  speed_t code;
  if (SpeedCode(line_.speed, code)) {
    cfsetispeed(&tio, code);
    cfsetospeed(&tio, code);
  }
  if (tcsetattr(fd_, TCSANOW, &tio) != 0 && errno == EINVAL) {
    // A pseudo-terminal holds speed, stop bits and the odd flag but only 8
    // data bits without parity, and refuses some requests for 7 with parity
    // outright. Give it what it can hold; the request itself stays in line_.
    tio.c_cflag &= ~(CSIZE | PARENB);
    tio.c_cflag |= CS8;
    tcsetattr(fd_, TCSANOW, &tio);
  }
  wakeCount_ = tio.c_cc[VMIN];
  readMinimum_.Forget();
}

void TermiosSerial::ApplyWakeCount() {
  const std::size_t wanted = pacing_.WakeCount();
  if (fd_ < 0 || wanted == wakeCount_) return;
  if (!readMinimum_.Set(fd_, wanted)) {
    pacing_.Quiet();  // a device that refuses is read byte by byte
    return;
  }
  wakeCount_ = wanted;
}

void TermiosSerial::ApplyModemLines(bool dtr) {
  // Devices without modem lines (a pty) would refuse these at every frame;
  // they are not asked.
  if (fd_ < 0 || !hasModemLines_) return;
  int raise = rtsRaised_ ? TIOCM_RTS : 0;
  int drop = rtsRaised_ ? 0 : TIOCM_RTS;
  if (dtr) raise |= TIOCM_DTR;
  if (raise != 0) ioctl(fd_, TIOCMBIS, &raise);
  if (drop != 0) ioctl(fd_, TIOCMBIC, &drop);
}

void TermiosSerial::SetLine(uint32_t speed, int parityCode, int dataBits, int stopBits) {
  line_ = SerialLineRequest{speed, parityCode, dataBits, stopBits};
  ApplyLine();
}

void TermiosSerial::SetSpeed(uint32_t speed) {
  line_.speed = speed;
  ApplyLine();
}

void TermiosSerial::SetParity(int parityCode) {
  line_.parityCode = parityCode;
  ApplyLine();
}

void TermiosSerial::RegisterReceiveCallback(ReceiveCallback cb) { rxCallback_ = std::move(cb); }

void TermiosSerial::Store(int ch) {
  // The callback hears every character, also while reception is off.
  if (!CallbackLeavesCharacter(rxCallback_, port_, ch) || !receptionOn_) return;
  rx_.Store(ch);
}

int TermiosSerial::ReadCharacter() {
  // Characters already stored come first; the device is asked only when
  // they are used up and poll() has announced more (one system call per
  // burst, not per character).
  if (rx_.Empty() && inputReady_) Pump();
  return rx_.Read();
}

std::size_t TermiosSerial::ReadInput(bool whateverPoll) {
  // Only after poll() has said the device holds something: a read that
  // finds nothing costs a system call for nothing, and the pumps run at
  // every turn of the program.
  if (!inputReady_ && !whateverPoll) return 0;
  unsigned char bytes[256];
  std::size_t total = 0;
  while (fd_ >= 0) {
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n > 0) {
      total += static_cast<std::size_t>(n);
      for (ssize_t i = 0; i < n; ++i) {
        const int ch = marks_.Feed(bytes[i]);
        if (ch >= 0) Store(ch);
      }
      // A short read took all the device had; what comes later is
      // announced by the next poll().
      if (static_cast<std::size_t>(n) < sizeof bytes) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Disconnect();  // 0: hung up; EIO and the like: the device is gone
    break;
  }
  inputReady_ = false;
  if (total > 0) pacing_.Received(total, clock_.MonotonicNs());
  return total;
}

void TermiosSerial::WriteBlock(const char* text, std::size_t length) {
  // Without a device the characters are lost, as on a line with nobody on it.
  if (fd_ < 0 || text == nullptr || length == 0) return;
  // Before the frame leaves: its answer must not wake the wait byte by byte.
  pacing_.FrameSent(std::string_view(text, length), clock_.MonotonicNs(), CharacterTimeNs());
  ApplyWakeCount();
  txQueue_.append(text, length);
  WriteOutput();
}

void TermiosSerial::WriteOutput() {
  while (!transmissionHeld_ && fd_ >= 0 && !txQueue_.empty()) {
    const ssize_t n = ::write(fd_, txQueue_.data(), txQueue_.size());
    if (n > 0) {
      txQueue_.erase(0, static_cast<std::size_t>(n));
      txInFlight_ = true;
      // The characters cannot have left before their line time has passed.
      wireFreeAtNs_ = std::max(wireFreeAtNs_, clock_.MonotonicNs()) + n * CharacterTimeNs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    Disconnect();
    return;
  }
}

bool TermiosSerial::TransmitDone() {
  Pump();
  if (!txQueue_.empty()) return false;
  if (fd_ < 0 || !txInFlight_) return true;
  if (lineStatusKnown_) {
    int queued = 0;
    int lineStatus = 0;
    const bool empty = ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued == 0 &&
                       ioctl(fd_, TIOCSERGETLSR, &lineStatus) == 0 &&
                       (lineStatus & TIOCSER_TEMT) != 0;
    drainPending_ = !empty;
    if (!empty) return false;
  } else {
    // No view of the transmitter (most USB adapters, a pty). tcdrain would
    // block in the kernel for as long as a stalled adapter likes, Ctrl+C
    // included; instead the driver's queue must be empty and, where RTS
    // turns the line around, the characters must have had their line time
    // before RTS may drop. (A pty has no modem lines and sends at once; a
    // wait there would only make the console miss the start of a reply.)
    // The caller bounds the wait.
    int queued = 0;
    const bool queueKnown = ioctl(fd_, TIOCOUTQ, &queued) == 0;
    const bool lineTimeOver = !hasModemLines_ || clock_.MonotonicNs() >= wireFreeAtNs_;
    const bool empty = (!queueKnown || queued == 0) && lineTimeOver;
    drainPending_ = !empty;
    if (!empty) return false;
  }
  txInFlight_ = false;
  Pump();
  return true;
}

void TermiosSerial::Reception(bool on) {
  // What the device holds arrived under the old setting. Switching on, it
  // is taken now, poll() or not: it is the echo of our own frame, heard
  // while reception was off. Switching off, what poll() has announced is
  // taken; anything later counts as heard while off.
  ReadInput(on);
  receptionOn_ = on;
}

void TermiosSerial::Transmission(bool release) {
  transmissionHeld_ = !release;
  WriteOutput();
}

void TermiosSerial::EmptyReceiveBuffer() {
  rx_.Clear();
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void TermiosSerial::EmptyTransmitBuffer() {
  txQueue_.clear();
  // The kernel holds characters only from a write not yet known to be sent.
  if (fd_ >= 0 && txInFlight_) tcflush(fd_, TCOFLUSH);
  txInFlight_ = false;
}

void TermiosSerial::SetRts(bool raised) {
  rtsRaised_ = raised;
  ApplyModemLines(false);
}

int64_t TermiosSerial::CharacterTimeNs() const {
  return line_.CharacterTimeNs();
}

void TermiosSerial::Disconnect() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pacing_.Reset();
  txQueue_.clear();
  txInFlight_ = false;
  drainPending_ = false;
  nextReopenNs_ = clock_.MonotonicNs() + reopenIntervalNs;
}

void TermiosSerial::TryReopen(int64_t nowNs) {
  if (!open_ || fd_ >= 0 || nowNs < nextReopenNs_) return;
  if (OpenDevice() == kSerialOk) {
    ++reconnections_;
  } else {
    nextReopenNs_ = nowNs + reopenIntervalNs;
  }
}

void TermiosSerial::Pump() {
  if (pumping_) return;  // a callback that reads or waits must not re-enter
  pumping_ = true;
  TryReopen(clock_.MonotonicNs());
  ReadInput();
  WriteOutput();
  pumping_ = false;
}

void TermiosSerial::AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) {
  const int64_t now = clock_.MonotonicNs();
  if (open_ && fd_ < 0) wakeNs = std::min(wakeNs, nextReopenNs_);
  if (drainPending_) wakeNs = std::min(wakeNs, now + CharacterTimeNs());
  ApplyWakeCount();
  wakeNs = std::min(wakeNs, pacing_.WakeNs());
  if (fd_ < 0) return;
  const bool writing = !transmissionHeld_ && !txQueue_.empty();
  fds.push_back(pollfd{fd_, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0});
}

void TermiosSerial::Serve(const pollfd* fds, std::size_t count) {
  if (count == 0) return;
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
  if (fds[0].revents & POLLIN) inputReady_ = true;
  if (!inputReady_ && pacing_.Pacing() && clock_.MonotonicNs() >= pacing_.WakeNs() && ReadInput(true) == 0) {
    // The expected bytes did not all come and the line is quiet: what
    // follows is watched byte by byte again.
    pacing_.Quiet();
  }
  if (fds[0].revents & kGone) {
    // Take what the device still delivered, then let go of it: a hung-up
    // descriptor would report the same at once on every later poll.
    ReadInput(true);
    if (fd_ >= 0) Disconnect();
  }
}

}  // namespace trv

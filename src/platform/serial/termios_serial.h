// The serial port service on a Linux terminal device (a UART, a USB adapter
// or a pseudo-terminal).
//
// COM1..COM4 (indices 0..3) are /dev/ttyS0../dev/ttyS3 unless the
// environment variable TRV_LK70_COM1..TRV_LK70_COM4 names another device.
//
// Open statuses (negative, shown as "Error opening port, status = %d"):
//   -497 kSerialBadPort       port index outside COM1..COM4
//   -496 kSerialNoDevice      no such device (ENOENT, ENXIO, ENODEV)
//   -495 kSerialPermission    permission denied (EACCES, EPERM, EROFS)
//   -494 kSerialBusy          held by another program (flock or TIOCEXCL, EBUSY)
//   -493 kSerialNotATerminal  the path exists but is not a serial line
//   -492 kSerialOtherError    any other failure of open or of the set-up
//
// A device that goes away while open (read or write errors, hang-up) is
// closed; from then on nothing arrives, writes are dropped, and the same path is reopened with the same line settings about
// once a second until it answers again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/time/clock.h"
#include "platform/serial/parity_marks.h"
#include "platform/serial/read_minimum.h"
#include "platform/serial/receive_ring.h"
#include "platform/serial/reply_pacing.h"
#include "platform/serial/serial_line_request.h"
#include "platform/serial/serial_service.h"
#include "platform/wait/wait_source.h"

namespace trv {

// What to do about a refused open, for the message after the system's
// reason: only EACCES is the device's own permissions (then, when the
// process is not in the device's group, the group to join); EPERM is the
// system refusing the device whatever its permissions (a service's
// DevicePolicy=, a security module), where joining a group changes nothing.
// Empty for any other error.
std::string OpenPermissionHint(int error, const std::string& deviceGroup, bool inDeviceGroup);

class TermiosSerial : public SerialService {
 public:
  explicit TermiosSerial(Clock& clock);
  ~TermiosSerial() override;
  TermiosSerial(const TermiosSerial&) = delete;
  TermiosSerial& operator=(const TermiosSerial&) = delete;

  // The device behind COM port index 0..3, or "" for another index.
  static std::string DevicePathFor(int comPortIndex);

  int Open(int comPortIndex, std::size_t rxSize, std::size_t txSize) override;
  std::string OpenFailureReason() const override { return openFailure_; }
  void Close() override;
  void SetLine(uint32_t speed, int parityCode, int dataBits, int stopBits) override;
  void SetSpeed(uint32_t speed) override;
  void SetParity(int parityCode) override;
  void RegisterReceiveCallback(ReceiveCallback cb) override;
  int ReadCharacter() override;
  void WriteBlock(const char* text, std::size_t length) override;
  bool TransmitDone() override;
  void Reception(bool on) override;
  void Transmission(bool release) override;
  void EmptyReceiveBuffer() override;
  void EmptyTransmitBuffer() override;
  void SetRts(bool raised) override;
  void Pump() override;
  // The device's part in the wait: readable always, writable while
  // characters wait to go out; woken for the reopen, the drain and the
  // end of the expected reply's bytes.
  void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) override;
  void Serve(const pollfd* fds, std::size_t count) override;

  const SerialLineRequest& RequestedLine() const { return line_; }
  // True while the port is open and its device is present.
  bool Connected() const { return fd_ >= 0; }
  // How often the device was found again after going away.
  int Reconnections() const override { return reconnections_; }
  // Pause between attempts to reopen a device that went away.
  int64_t reopenIntervalNs = 1'000'000'000;

 private:
  // Opens and sets up the device at path_; 0 or a negative status.
  int OpenDevice();
  void ApplyLine();
  void ApplyModemLines(bool dtr);
  // The device went away: let go of it and schedule the reopen.
  void Disconnect();
  void TryReopen(int64_t nowNs);
  // Reads what the device holds, through the callback into the buffer:
  // only when the last poll() found it readable, unless whateverPoll.
  // Returns the bytes read.
  std::size_t ReadInput(bool whateverPoll = false);
  // Asks the device to wake the wait only once the bytes pacing_ expects
  // are in (VMIN), where that differs from what it was asked last. Done
  // before each wait and each frame: a reply read whole leaves VMIN as it
  // was when the next frame follows at once, as it mostly does.
  void ApplyWakeCount();
  // Writes queued characters while transmission is released.
  void WriteOutput();
  void Store(int ch);
  // Time one character takes on the line at the requested settings.
  int64_t CharacterTimeNs() const;

  Clock& clock_;
  std::string path_;
  std::string openFailure_;
  // Notes why opening path_ failed and gives the status back.
  int OpenFailed(int status, int error, const char* what = nullptr);
  int port_ = -1;
  int fd_ = -1;
  bool open_ = false;  // Open succeeded and Close was not called
  SerialLineRequest line_;
  bool rtsRaised_ = true;
  ReceiveCallback rxCallback_;

  ReceiveRing rx_;
  ParityMarks marks_;

  std::string txQueue_;       // characters not yet handed to the device
  bool txInFlight_ = false;   // handed over, not yet known to have left the line
  bool drainPending_ = false; // the device still sends the last characters
  bool lineStatusKnown_ = false;  // the driver reports its transmitter state
  // Without that report: the earliest time the characters handed to the
  // device can have left the wire at the line's speed.
  int64_t wireFreeAtNs_ = 0;
  bool hasModemLines_ = false;  // RTS can be driven: a UART or a USB adapter
  bool receptionOn_ = true;
  bool transmissionHeld_ = false;
  bool pumping_ = false;
  bool inputReady_ = false;        // poll() found the device readable

  int64_t nextReopenNs_ = 0;
  int reconnections_ = 0;
  ReplyPacing pacing_;
  ReadMinimum readMinimum_;
  std::size_t wakeCount_ = 1;  // the device's VMIN
};

}  // namespace trv

// What a serial line is to the console: it opens, takes its settings
// (speed, parity, data and stop bits), reads through a receive callback
// into its buffer, writes with the line turned around by RTS, flushes, and
// joins the console's one wait as a wait source (its descriptor, and when
// it needs waking). One implementation per kind of line (line_kinds.cpp
// lists them); the tick timers and the wait itself are the platform's
// time and wait services (platform/time/tick_timers.h,
// platform/wait/wait_service.h), the same for every kind.
//
// Linux has no UART interrupts for user programs, so the line's interrupt
// work (moving received bytes into the receive buffer through the receive
// callback, moving queued characters out) is done by Pump(), which runs
// whenever the program reads, tests, or waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/wait/wait_source.h"

namespace trv {

// Read marker: no character is waiting.
constexpr int kNoCharacter = 0xFE0E;
// Added to a character read with a parity or framing error (ReadCharacter
// then returns 0x100 to 0x1FF).
constexpr int kCharacterError = 0x100;

// Parity codes of the line settings.
constexpr int kParityEven = 24;
constexpr int kParityOdd = 8;
constexpr int kParityNone = 0;

// Open status codes (negative), shown as "Error opening port, status = %d".
enum SerialStatus : int {
  kSerialOk = 0,
  kSerialBadPort = -497,        // port number outside COM1..COM4
  kSerialNoDevice = -496,       // device node missing (ENOENT, ENXIO, ENODEV)
  kSerialPermission = -495,     // permission denied (EACCES, EPERM)
  kSerialBusy = -494,           // held by another program (lock or TIOCEXCL)
  kSerialNotATerminal = -493,   // path exists but is not a serial line
  kSerialOtherError = -492,     // any other failure
  // A network serial server (rfc2217://HOST:PORT, socket://HOST:PORT):
  kSerialConnectionRefused = -491,  // nothing listens on that port
  kSerialUnknownHost = -490,        // the host name is not known, or the address is malformed
  kSerialNoRoute = -489,            // no route to the host, or no answer in time
};

// Receive callback: called for every character before it is stored; a
// result of 0 lets the service store it.
using ReceiveCallback = std::function<int(int port, int ch)>;
constexpr std::size_t kSerialBufferSize = 175;

class SerialService : public WaitSource {
 public:
  virtual ~SerialService() = default;

  // Opens COM1..COM4 (0..3). Returns 0 or a negative SerialStatus. On
  // success DTR and RTS are raised and the line is raw.
  virtual int Open(int comPortIndex, std::size_t rxSize, std::size_t txSize) = 0;
  // After a failed Open: the device and the system's reason, for the
  // operator ("/dev/ttyS0: No such file or directory"); empty if unknown.
  virtual std::string OpenFailureReason() const { return {}; }
  // What COM port comPortIndex (0 to 3) is on this host and whether it
  // opens, for the set-up dialogue; empty where the service cannot say.
  virtual std::string ComPortMeaning(int /*comPortIndex*/) const { return {}; }
  virtual void Close() = 0;

  virtual void SetLine(uint32_t speed, int parityCode, int dataBits, int stopBits) = 0;
  virtual void SetSpeed(uint32_t speed) = 0;
  virtual void SetParity(int parityCode) = 0;
  virtual void RegisterReceiveCallback(ReceiveCallback cb) = 0;

  // Next stored character 0-255 (plus kCharacterError when it arrived with
  // a parity or framing error), or kNoCharacter.
  virtual int ReadCharacter() = 0;
  // Queues all characters (waits while the queue is full).
  virtual void WriteBlock(const char* text, std::size_t length) = 0;
  // True once the queue is empty and the last bit has left the line.
  virtual bool TransmitDone() = 0;
  virtual void Reception(bool on) = 0;
  virtual void Transmission(bool release) = 0;
  virtual void EmptyReceiveBuffer() = 0;
  virtual void EmptyTransmitBuffer() = 0;
  virtual void SetRts(bool raised) = 0;

  // Interrupt work: receive what the line delivered, move queued
  // characters out. Never blocks.
  virtual void Pump() = 0;
  // The line's part in the wait (WaitSource): AddToWait appends its
  // descriptor and lowers the wake time to when it needs waking (a
  // reopen, the end of a frame's line time); Serve takes what poll() saw
  // on it. The wait pumps the line after serving every source.

  // How often the device was found again after it had gone away (an
  // adapter unplugged and plugged back). Services whose line cannot go away
  // keep 0.
  virtual int Reconnections() const { return 0; }
  // False where the far end's line settings are fixed on its side (a raw
  // TCP port of a network serial server): moving the equipment to another
  // speed or parity would strand the link there.
  virtual bool FollowsLineChanges() const { return true; }
  // A port whose far end confirms its line settings (a network server)
  // and confirmed others than were asked: what differs, as
  // "PARITY NONE, asked EVEN"; empty otherwise.
  virtual std::string LineMismatch() const { return {}; }
};

}  // namespace trv

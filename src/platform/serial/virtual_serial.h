// The serial line's test double: a line under virtual time whose far end
// is a LinePeer (the in-process equipment simulator, or a script).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/serial/serial_service.h"
#include "platform/time/virtual_clock.h"

namespace trv {

// Line settings as the far end sees them.
struct LineSettings {
  uint32_t speed = 9600;
  int parityCode = kParityEven;
  int dataBits = 7;
  int stopBits = 2;
  bool operator==(const LineSettings&) const = default;
};

// The far end of a virtual serial line.
class LinePeer {
 public:
  virtual ~LinePeer() = default;
  // Bytes the console put on the line; each byte's arrival time at the far
  // end and the line settings in force.
  virtual void OnBytes(const std::string& bytes, int64_t atNs, const LineSettings& line) = 0;
  // The next byte the far end sends, if its send time is at or before nowNs.
  // Returns -1 when nothing is due.
  virtual int NextByte(int64_t nowNs, LineSettings& sentWith) = 0;
  // Time of the next byte the far end will send, or INT64_MAX.
  virtual int64_t NextByteTime() const = 0;
};

// Serial service over a virtual line. Bytes written take 11 bit times each
// at the line speed; received bytes are stored only while reception is on and
// only when the far end sent them with the same speed and parity.
class VirtualSerial : public SerialService {
 public:
  explicit VirtualSerial(VirtualClock& clock);
  void SetPeer(LinePeer* peer) { peer_ = peer; }
  // Open fails with this status when not 0 (for the port-open failure path).
  int failOpenWith = 0;
  // What the set-up dialogue shows for COM1 to COM4 (empty: nothing).
  std::string comPortMeanings[4];
  std::string ComPortMeaning(int comPortIndex) const override {
    return comPortIndex >= 0 && comPortIndex < 4 ? comPortMeanings[comPortIndex] : std::string();
  }

  int Open(int comPortIndex, std::size_t rxSize, std::size_t txSize) override;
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
  // No descriptor: the line only asks the virtual wait to move the clock
  // to its next event (the far end's next byte, the end of a frame, an
  // echo). Only events still ahead count.
  void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) override;
  void Serve(const pollfd* /*fds*/, std::size_t /*count*/) override {}

  // What the console sent, frame by frame (one entry per WriteBlock), with
  // the time the first byte went out.
  struct Sent { std::string bytes; int64_t atNs; LineSettings line; };
  std::vector<Sent> sent;
  LineSettings line;
  bool rts = false;
  bool open = false;
  // Bytes delivered straight into the receive path (as if from the line), at
  // the current line settings.
  void InjectReceived(const std::string& bytes);
  // Bytes that arrive with a parity or framing error.
  void InjectGarbled(const std::string& bytes);
  // An adapter pulled out: what is written is lost, nothing arrives. Plugging
  // it back counts a reconnection, as the real service does when it finds
  // the device again.
  void Unplug() { unplugged = true; }
  void Replug() {
    unplugged = false;
    ++reconnections;
  }
  bool unplugged = false;
  int reconnections = 0;

  // The kind of line, as it shows at the turn-around. A port that sees its
  // transmitter reports a frame sent when its last bit has left; one that
  // does not (a pty, most USB adapters) as soon as the frame is written; a
  // network line after its own estimate of the line time, which may run
  // past the start of the answer (by lateByNs).
  enum class TransmitView { kLastBit, kAtOnce, kLate };
  TransmitView transmitView = TransmitView::kLastBit;
  int64_t lateByNs = 0;
  // A two-wire line: every character sent comes back to the receiver.
  bool hearsOwnFrame = false;
  int Reconnections() const override { return reconnections; }
  // False stands for a port whose far end keeps its own line settings.
  bool followsLineChanges = true;
  bool FollowsLineChanges() const override { return followsLineChanges; }
  // What a network server would have confirmed otherwise than asked.
  std::string lineMismatch;
  std::string LineMismatch() const override { return lineMismatch; }

 private:
  // Puts one byte through the receive path: callback, then the buffer.
  void Receive(int ch, bool settingsMatch);
  // Moves released blocks onto the line, one after another.
  void StartQueuedBlocks();

  VirtualClock& clock_;
  LinePeer* peer_ = nullptr;
  std::deque<int> rx_;
  std::size_t rxCapacity_ = kSerialBufferSize;
  std::deque<std::string> txQueue_;  // blocks written while transmission was held
  int64_t txBusyUntilNs_ = 0;        // end of the last byte put on the line
  int64_t txDoneAtNs_ = 0;           // when TransmitDone reports the frame sent
  struct Echo { int64_t atNs; int byte; };
  std::deque<Echo> echo_;
  bool receptionOn_ = true;
  bool transmissionHeld_ = false;
  bool pumping_ = false;
  ReceiveCallback rxCallback_;
};

}  // namespace trv

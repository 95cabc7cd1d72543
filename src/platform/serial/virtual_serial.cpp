#include "platform/serial/virtual_serial.h"

#include <poll.h>

#include <algorithm>
#include <climits>

#include "platform/serial/receive_ring.h"

namespace trv {

namespace {

// Bits one character occupies on the line: start bit, data, parity, stop.
int64_t BitsPerCharacter(const LineSettings& line) {
  return 1 + line.dataBits + (line.parityCode == kParityNone ? 0 : 1) + line.stopBits;
}

int64_t LineTimeNs(std::size_t characters, const LineSettings& line) {
  const int64_t speed = std::max<int64_t>(line.speed, 1);
  return static_cast<int64_t>(characters) * BitsPerCharacter(line) * 1'000'000'000LL / speed;
}

}  // namespace

VirtualSerial::VirtualSerial(VirtualClock& clock) : clock_(clock) {}

int VirtualSerial::Open(int comPortIndex, std::size_t rxSize, std::size_t /*txSize*/) {
  if (failOpenWith != 0) return failOpenWith;
  if (comPortIndex < 0 || comPortIndex > 3) return kSerialBadPort;
  open = true;
  rts = true;
  rx_.clear();
  rxCapacity_ = rxSize == 0 ? kSerialBufferSize : rxSize;
  echo_.clear();
  txQueue_.clear();
  receptionOn_ = true;
  transmissionHeld_ = false;
  return kSerialOk;
}

void VirtualSerial::Close() {
  open = false;
  rts = false;
  rx_.clear();
  txQueue_.clear();
}

void VirtualSerial::SetLine(uint32_t speed, int parityCode, int dataBits, int stopBits) {
  line = LineSettings{speed, parityCode, dataBits, stopBits};
}

void VirtualSerial::SetSpeed(uint32_t speed) { line.speed = speed; }

void VirtualSerial::SetParity(int parityCode) { line.parityCode = parityCode; }

void VirtualSerial::RegisterReceiveCallback(ReceiveCallback cb) { rxCallback_ = std::move(cb); }

int VirtualSerial::ReadCharacter() {
  Pump();
  if (rx_.empty()) return kNoCharacter;
  const int ch = rx_.front();
  rx_.pop_front();
  return ch;
}

void VirtualSerial::WriteBlock(const char* text, std::size_t length) {
  if (!open || unplugged || text == nullptr || length == 0) return;
  txQueue_.emplace_back(text, length);
  StartQueuedBlocks();
}

void VirtualSerial::StartQueuedBlocks() {
  if (transmissionHeld_) return;
  while (!txQueue_.empty()) {
    std::string bytes = std::move(txQueue_.front());
    txQueue_.pop_front();
    const int64_t startNs = std::max(clock_.MonotonicNs(), txBusyUntilNs_);
    txBusyUntilNs_ = startNs + LineTimeNs(bytes.size(), line);
    txDoneAtNs_ = transmitView == TransmitView::kAtOnce ? clock_.MonotonicNs()
                  : transmitView == TransmitView::kLate ? txBusyUntilNs_ + lateByNs
                                                        : txBusyUntilNs_;
    if (hearsOwnFrame) {
      for (std::size_t i = 0; i < bytes.size(); ++i)
        echo_.push_back(Echo{startNs + LineTimeNs(i + 1, line), static_cast<unsigned char>(bytes[i])});
    }
    sent.push_back(Sent{bytes, startNs, line});
    if (peer_ != nullptr) peer_->OnBytes(bytes, startNs, line);
  }
}

bool VirtualSerial::TransmitDone() {
  Pump();
  return txQueue_.empty() && clock_.MonotonicNs() >= txDoneAtNs_;
}

void VirtualSerial::Reception(bool on) { receptionOn_ = on; }

void VirtualSerial::Transmission(bool release) {
  transmissionHeld_ = !release;
  StartQueuedBlocks();
}

void VirtualSerial::EmptyReceiveBuffer() { rx_.clear(); }

void VirtualSerial::EmptyTransmitBuffer() { txQueue_.clear(); }

void VirtualSerial::SetRts(bool raised) { rts = raised; }

void VirtualSerial::Receive(int ch, bool settingsMatch) {
  // A character sent at another speed or parity arrives as a real port with
  // parity checking reports it: marked as garbled, not silently lost.
  if (!settingsMatch) ch |= kCharacterError;
  // The callback hears every character, as the receive interrupt would,
  // also while reception is off or the character is garbled.
  if (!CallbackLeavesCharacter(rxCallback_, 0, ch) || !receptionOn_) return;
  if (rx_.size() >= rxCapacity_) return;  // overrun: the newest character is lost
  rx_.push_back(ch);
}

void VirtualSerial::InjectReceived(const std::string& bytes) {
  if (!open) return;
  for (unsigned char c : bytes) Receive(c, true);
}

void VirtualSerial::InjectGarbled(const std::string& bytes) {
  if (!open) return;
  for (unsigned char c : bytes) Receive(c | kCharacterError, true);
}

void VirtualSerial::Pump() {
  if (pumping_) return;  // a callback that reads or waits must not re-enter
  pumping_ = true;
  const int64_t now = clock_.MonotonicNs();
  for (;;) {
    // The frame's own echo and the far end's characters, in the order they arrive.
    const int64_t peerNext = peer_ != nullptr ? peer_->NextByteTime() : INT64_MAX;
    if (!echo_.empty() && echo_.front().atNs <= now && echo_.front().atNs <= peerNext) {
      const int b = echo_.front().byte;
      echo_.pop_front();
      if (open && !unplugged) Receive(b, true);
      continue;
    }
    LineSettings sentWith;
    const int b = peer_ != nullptr ? peer_->NextByte(now, sentWith) : -1;
    if (b < 0) break;
    if (!open || unplugged) continue;  // no port: the character goes nowhere
    // A character sent at another speed or parity arrives as garbage.
    const bool match = sentWith.speed == line.speed && sentWith.parityCode == line.parityCode;
    Receive(b & 0xFF, match);
  }
  pumping_ = false;
}

void VirtualSerial::AddToWait(std::vector<pollfd>& /*fds*/, int64_t& wakeNs) {
  const int64_t now = clock_.MonotonicNs();
  int64_t next = INT64_MAX;
  // Only events still ahead count: one already due has been seen, and
  // waiting for it again would hold virtual time still for ever.
  auto consider = [&](int64_t t) {
    if (t > now) next = std::min(next, t);
  };
  if (peer_ != nullptr) consider(peer_->NextByteTime());
  consider(txBusyUntilNs_);
  consider(txDoneAtNs_);
  if (!echo_.empty()) consider(echo_.front().atNs);
  wakeNs = std::min(wakeNs, next);
}

}  // namespace trv

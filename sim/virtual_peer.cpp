/*
 * Connects the simulated equipment to the console's virtual serial line. OnBytes passes the
 * console's characters to the endpoint with their line settings translated, and NextByte returns
 * the endpoint's characters one by one as they fall due, with the settings they were sent with.
 */
#include "virtual_peer.h"

#include "platform/serial/serial_service.h"

namespace lk70sim {

VirtualPeer::VirtualPeer() : VirtualPeer(Model::Redundant(1)) {}

// The endpoint is built from model_, so model_ must stay declared before it.
VirtualPeer::VirtualPeer(Model model) : model_(std::move(model)), endpoint_(model_) {}

std::vector<std::string> VirtualPeer::RequestsTo(int address) const {
  std::vector<std::string> out;
  for (const FrameRecord& r : frames()) {
    // Frames that do not parse as requests are left out.
    const auto req = ParseRequest(r.frame);
    if (req && req->address == address) out.push_back(req->text);
  }
  return out;
}

void VirtualPeer::SetMode(const std::string& device, ReplyMode mode, int count) {
  if (Device* d = model_.Find(device)) {
    d->mode = mode;
    // Normal ignores the count and lasts until changed.
    d->modeCount = mode == ReplyMode::Normal ? -1 : count;
  }
}

HeardLine VirtualPeer::Heard(const trv::LineSettings& line) {
  HeardLine h;
  h.speed = line.speed;
  h.stopBits = line.stopBits;
  h.parity = line.parityCode == trv::kParityOdd    ? Parity::Odd
             : line.parityCode == trv::kParityNone ? Parity::None
                                                   : Parity::Even;
  return h;
}

trv::LineSettings VirtualPeer::Settings(const Line& line, Parity readAs) {
  trv::LineSettings s;
  s.speed = line.speed;
  // Parity and data bits follow readAs, not line.parity, so the two always agree.
  s.parityCode = readAs == Parity::Odd ? trv::kParityOdd : readAs == Parity::None ? trv::kParityNone : trv::kParityEven;
  s.dataBits = DataBits(readAs);
  s.stopBits = line.stopBits;
  return s;
}

void VirtualPeer::OnBytes(const std::string& bytes, int64_t atNs, const trv::LineSettings& line) {
  // atNs is when the first character starts; it has arrived a character later.
  endpoint_.Receive(bytes, atNs + CharacterNs(line.speed), Heard(line));
}

int VirtualPeer::NextByte(int64_t nowNs, trv::LineSettings& sentWith) {
  ScheduledByte b;
  // With nothing due, sentWith is left untouched.
  if (!endpoint_.PopDue(nowNs, b)) return -1;
  sentWith = Settings(b.line, b.readAs);
  return b.byte;
}

}  // namespace lk70sim

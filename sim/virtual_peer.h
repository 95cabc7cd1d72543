// The simulated equipment as the far end of the console's virtual serial
// line, for tests under virtual time.
//
//   lk70sim::VirtualPeer peer;                  // redundant system, switch unit at 1, 9600 EV
//   rig.serial.SetPeer(&peer);
//   peer.model().Find("A")->faults[...] = ...;  // change the equipment
//   peer.SetMode("B", lk70sim::ReplyMode::Silent);
//   rig.RunFor(5.0);
//   peer.frames();                              // what the console sent, with times
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "line_endpoint.h"
#include "model.h"
#include "platform/serial/virtual_serial.h"

namespace lk70sim {

class VirtualPeer : public trv::LinePeer {
 public:
  VirtualPeer();
  explicit VirtualPeer(Model model);
  VirtualPeer(const VirtualPeer&) = delete;
  VirtualPeer& operator=(const VirtualPeer&) = delete;

  Model& model() { return model_; }
  LineEndpoint& endpoint() { return endpoint_; }
  // Every frame received, with the time its carriage return arrived, the
  // line settings it came with and what the equipment did with it.
  const std::vector<FrameRecord>& frames() const { return endpoint_.frames(); }
  // Frames sent to one address, in order ("PACOS_" and the like, without
  // "<", the address and "/").
  std::vector<std::string> RequestsTo(int address) const;

  void SetTurnaroundMs(double ms) { endpoint_.turnaroundNs = static_cast<int64_t>(ms * 1e6); }

  // Scenario hooks. count: number of replies the mode lasts, -1 until changed.
  void SetMode(const std::string& device, ReplyMode mode, int count = -1);
  void Silent(const std::string& device) { SetMode(device, ReplyMode::Silent); }
  void AnswerQuestionMark(const std::string& device, int count = -1) { SetMode(device, ReplyMode::Question, count); }
  void Garbage(const std::string& device, int count = 1) { SetMode(device, ReplyMode::Garbage, count); }
  void SplitReply(const std::string& device, int count = 1) { SetMode(device, ReplyMode::Split, count); }
  void OverlongReply(const std::string& device, int count = 1) { SetMode(device, ReplyMode::Overlong, count); }
  void ReplyWithoutEnd(const std::string& device, int count = 1) { SetMode(device, ReplyMode::NoEnd, count); }
  void Normal(const std::string& device) { SetMode(device, ReplyMode::Normal); }
  // Characters put on the line unasked, from atNs on.
  void InjectBytes(const std::string& bytes, int64_t atNs) { endpoint_.Inject(bytes, atNs); }

  // trv::LinePeer
  void OnBytes(const std::string& bytes, int64_t atNs, const trv::LineSettings& line) override;
  int NextByte(int64_t nowNs, trv::LineSettings& sentWith) override;
  int64_t NextByteTime() const override { return endpoint_.NextByteTime(); }

  static HeardLine Heard(const trv::LineSettings& line);
  static trv::LineSettings Settings(const Line& line, Parity readAs);

 private:
  Model model_;
  LineEndpoint endpoint_;
};

}  // namespace lk70sim

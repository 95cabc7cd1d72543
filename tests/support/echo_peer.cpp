/*
 * Turns the bytes it hears into frames and queues timed replies. OnBytes splits at carriage
 * returns, records each well-formed frame and takes the reply from answer or, failing that, from
 * CannedReply; Send gives every byte its time in out_. NextByte and NextByteTime serve that queue
 * from the front, so its times must never run backwards.
 */
#include "support/echo_peer.h"

#include <algorithm>
#include <climits>

namespace trv::testing {

int64_t EchoPeer::CharacterNs(const LineSettings& line) {
  const int64_t bits = 1 + line.dataBits + (line.parityCode == kParityNone ? 0 : 1) + line.stopBits;
  return bits * 1'000'000'000LL / std::max<int64_t>(line.speed, 1);
}

std::vector<std::string> EchoPeer::Heard() const {
  std::vector<std::string> out;
  for (const Frame& f : frames) out.push_back(f.address + " " + f.mnemonic);
  return out;
}

std::string EchoPeer::CannedReply(const Frame& f) const {
  std::string payload = "?";
  if (f.mnemonic == "ET_") {
    // Unit identifications follow the switch unit's "A"/"B" markers; "N"
    // means the unit is not reported.
    payload = f.address == switchAddress ? "SWITCH-X V2.0\r\nA = NONE\r\nB = NONE" : "MXU-740 V1.20 " + f.address;
  } else if (f.mnemonic == "ASR_" || f.mnemonic == "AS_") {
    payload = f.address;
  }
  return ">" + f.address + "/" + f.mnemonic + payload + "\r\n]";
}

void EchoPeer::Send(const std::string& text, int64_t fromNs, const LineSettings& line) {
  const int64_t ch = CharacterNs(line);
  // Text starts at fromNs, or one character time after the last queued byte if that is later, so
  // echoes and replies share the line without overlapping.
  int64_t at = std::max(fromNs, out_.empty() ? fromNs : out_.back().atNs + ch);
  for (unsigned char c : text) {
    out_.push_back(Out{at, c, line});
    at += ch;
  }
}

void EchoPeer::OnBytes(const std::string& bytes, int64_t atNs, const LineSettings& line) {
  const int64_t ch = CharacterNs(line);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A byte counts as arrived when its last bit is in: the first one character time after atNs,
    // the second after two.
    const int64_t arrived = atNs + static_cast<int64_t>(i + 1) * ch;
    if (echoFrames) Send(std::string(1, bytes[i]), arrived, line);
    if (bytes[i] != '\r') {
      if (partial_.empty()) partialStartNs_ = arrived - ch;
      partial_.push_back(bytes[i]);
      continue;
    }
    Frame f;
    f.line = line;
    f.startNs = partial_.empty() ? arrived - ch : partialStartNs_;
    f.endNs = arrived;
    const std::string text = partial_;
    partial_.clear();
    const std::size_t lt = text.find('<');
    const std::size_t slash = text.find('/', lt == std::string::npos ? 0 : lt);
    // Text without "<" or a "/" after it is dropped unrecorded and unanswered. partial_ is already
    // empty by then, so the next frame is not affected.
    if (lt == std::string::npos || slash == std::string::npos) continue;
    f.address = text.substr(lt + 1, slash - lt - 1);
    const std::size_t underscore = text.find('_', slash);
    // The length takes in the underscore: "<2/UCF_6100.000" gives address "2", mnemonic "UCF_" and
    // argument "6100.000".
    f.mnemonic = text.substr(slash + 1, underscore == std::string::npos ? std::string::npos
                                                                        : underscore - slash);
    if (underscore != std::string::npos) f.argument = text.substr(underscore + 1);
    frames.push_back(f);
    // The frame is recorded before this check, so tests can still see what was sent to a silent
    // device.
    if (silentAddresses.count(f.address)) continue;
    std::optional<std::string> reply;
    if (answer) reply = answer(f);
    if (!reply) reply = CannedReply(f);
    if (!reply->empty()) Send(*reply, arrived + replyDelayNs, line);
  }
}

int EchoPeer::NextByte(int64_t nowNs, LineSettings& sentWith) {
  if (out_.empty() || out_.front().atNs > nowNs) return -1;
  const Out o = out_.front();
  out_.pop_front();
  sentWith = o.line;
  return o.byte;
}

int64_t EchoPeer::NextByteTime() const { return out_.empty() ? INT64_MAX : out_.front().atNs; }

}  // namespace trv::testing

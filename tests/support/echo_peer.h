// A scripted far end for poll and link tests. It hears every frame
// "<address/MNEMONIC_argument\r" and answers ">address/MNEMONIC_" + payload +
// "\r\n]" a little later, at the line settings it heard the frame with.
// Devices can be made silent by address, and a test can give its own
// answer for any frame.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/serial/virtual_serial.h"

namespace trv::testing {

class EchoPeer : public LinePeer {
 public:
  struct Frame {
    std::string address;   // the digits between "<" and "/"
    std::string mnemonic;  // up to and including the first "_"
    std::string argument;  // the rest, without the carriage return
    LineSettings line;
    int64_t startNs;       // when its first byte went out
    int64_t endNs;         // when the carriage return arrived
  };

  // The address at which the switch unit's identification is given.
  std::string switchAddress = "1";
  // Addresses that never answer.
  std::set<std::string> silentAddresses;
  // A test's own answer: the whole reply text, "" for silence, nullopt for
  // the canned one.
  std::function<std::optional<std::string>(const Frame&)> answer;
  // Time from the end of a frame to the first byte of its answer.
  int64_t replyDelayNs = 20'000'000;
  // Sends each frame byte straight back as it arrives, as on a two-wire line.
  bool echoFrames = false;

  std::vector<Frame> frames;
  // "address mnemonic" of every frame heard, e.g. "1 PACOS_".
  std::vector<std::string> Heard() const;

  // The canned answer: identifications that the decoders accept (a switch
  // unit that does not report its units, so each unit identifies itself),
  // the device's own address for address polls, "?" for everything else.
  std::string CannedReply(const Frame& frame) const;

  void OnBytes(const std::string& bytes, int64_t atNs, const LineSettings& line) override;
  int NextByte(int64_t nowNs, LineSettings& sentWith) override;
  int64_t NextByteTime() const override;

  // Time one character takes on a line.
  static int64_t CharacterNs(const LineSettings& line);

 private:
  struct Out {
    int64_t atNs;
    int byte;
    LineSettings line;
  };
  void Send(const std::string& text, int64_t fromNs, const LineSettings& line);
  std::string partial_;
  int64_t partialStartNs_ = 0;
  std::deque<Out> out_;
};

}  // namespace trv::testing

/*
 * Plays the far end of a virtual serial line. OnBytes gathers characters in partial_ and, at each
 * carriage return, records the line and queues its reply in out_, every byte with its own time.
 * NextByte and NextByteTime serve that queue from the front, so it must stay in time order.
 */
#include "support/ack_peer.h"

#include <algorithm>
#include <climits>

namespace trv::testing {

namespace {

// The leading 1 is the start bit. At 9600 baud with 8 data bits, parity and 1 stop bit, a
// character is 11 bits or 1145833 ns. A speed of 0 is raised to 1 to avoid dividing by zero.
int64_t CharacterNs(const LineSettings& line) {
  const int64_t bits = 1 + line.dataBits + (line.parityCode == kParityNone ? 0 : 1) + line.stopBits;
  return bits * 1'000'000'000LL / std::max<int64_t>(line.speed, 1);
}

}  // namespace

std::string AckPeer::Echo(const std::string& line) {
  return ">" + (line.empty() || line[0] != '<' ? line : line.substr(1)) + "\r\n]";
}

void AckPeer::OnBytes(const std::string& bytes, int64_t atNs, const LineSettings& line) {
  const int64_t perChar = CharacterNs(line);
  int64_t t = atNs;
  for (char ch : bytes) {
    t += perChar;
    if (ch != '\r') {
      partial_ += ch;
      continue;
    }
    lines.push_back(Line{partial_, line, t});
    std::optional<std::string> reply = answer ? answer(partial_) : std::nullopt;
    const std::string text = reply ? *reply : Echo(partial_);
    // A reply waits for the turnaround and also for the last byte already queued, so answers to
    // two quick lines do not mix.
    int64_t at = std::max(t + turnaroundNs, out_.empty() ? 0 : out_.back().atNs);
    for (char r : text) {
      at += perChar;
      out_.push_back(Out{at, static_cast<unsigned char>(r), line});
    }
    partial_.clear();
  }
}

int AckPeer::NextByte(int64_t nowNs, LineSettings& sentWith) {
  if (out_.empty() || out_.front().atNs > nowNs) return -1;
  const Out o = out_.front();
  out_.pop_front();
  sentWith = o.line;
  return o.byte;
}

int64_t AckPeer::NextByteTime() const { return out_.empty() ? INT64_MAX : out_.front().atNs; }

}  // namespace trv::testing

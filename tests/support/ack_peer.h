// A scripted far end for command tests: it collects every line the console
// sends (up to the carriage return) and answers each one as equipment does,
// ">", the line without its "<", a carriage return, a line feed and "]" —
// unless a test gives its own answer for the line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial/virtual_serial.h"

namespace trv::testing {

class AckPeer : public LinePeer {
 public:
  // The answer to a line (given without its carriage return); nullopt: the
  // default echo; "" : silence.
  std::function<std::optional<std::string>(const std::string& line)> answer;
  // Time between the end of a line and the first byte of its answer.
  int64_t turnaroundNs = 20'000'000;

  struct Line {
    std::string text;  // without the carriage return
    LineSettings line;
    int64_t atNs;
  };
  std::vector<Line> lines;

  // The default answer of a line: ">" + line without "<" + "\r\n]".
  static std::string Echo(const std::string& line);

  void OnBytes(const std::string& bytes, int64_t atNs, const LineSettings& line) override;
  int NextByte(int64_t nowNs, LineSettings& sentWith) override;
  int64_t NextByteTime() const override;

 private:
  struct Out {
    int64_t atNs;
    int byte;
    LineSettings line;
  };
  std::string partial_;
  std::deque<Out> out_;
};

}  // namespace trv::testing

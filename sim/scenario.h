// A scenario file: timed control commands, one a line.
//
//   # comment
//   2      fault A HPA on        at 2 s after the start
//   +1.5   mode B silent         1.5 s after the step before
//   10     fault A HPA off
//   12     repeat                start again from the top (times shift by 12 s)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lk70sim {

class Scenario {
 public:
  struct Step {
    int64_t atNs;  // from the scenario's start
    std::string command;
    int lineNumber;
  };

  // Parses the text; on a bad line returns false with the reason in error.
  bool Parse(const std::string& text, std::string& error);
  bool Load(const std::string& path, std::string& error);

  // Starts the timeline at startNs.
  void Start(int64_t startNs);
  // The commands due at nowNs, in order; "repeat" restarts the timeline.
  std::vector<std::string> Due(int64_t nowNs);
  int64_t NextTime() const;
  bool Finished() const { return next_ >= steps_.size(); }
  const std::vector<Step>& steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int64_t startNs_ = 0;
};

}  // namespace lk70sim

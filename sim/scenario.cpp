/*
 * Turns timed text lines into a list of steps and hands out those that have come due. Parse fills
 * the list with offsets in nanoseconds, Start sets the clock value these offsets count from, and
 * Due moves a cursor forward over the list. Call Start after loading and before Due, since Parse
 * rewinds the cursor but leaves the start time alone.
 */
#include "scenario.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lk70sim {

bool Scenario::Parse(const std::string& text, std::string& error) {
  steps_.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  int64_t previous = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::size_t end = line.find_first_of(" \t", start);
    const std::string time = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const bool relative = time[0] == '+';
    const std::string digits = relative ? time.substr(1) : time;
    char* stop = nullptr;
    const double seconds = std::strtod(digits.c_str(), &stop);
    if (digits.empty() || stop != digits.c_str() + digits.size() || seconds < 0 || seconds > 1e7) {
      error = "line " + std::to_string(number) + ": a time in seconds must come first";
      return false;
    }
    const std::size_t cmd = end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
    if (cmd == std::string::npos) {
      error = "line " + std::to_string(number) + ": no command after the time";
      return false;
    }
    // "+1.5" after a step at 2 s gives 3500000000 ns. The limit of 1e7 s keeps a single time at
    // 1e16 ns, well inside 64 bits.
    const int64_t at = (relative ? previous : 0) + static_cast<int64_t>(seconds * 1e9);
    // Equal times are allowed. The order matters because Due stops at the first step that lies in
    // the future.
    if (at < previous) {
      error = "line " + std::to_string(number) + ": steps must not go back in time";
      return false;
    }
    previous = at;
    steps_.push_back(Step{at, line.substr(cmd), number});
  }
  next_ = 0;
  return true;
}

bool Scenario::Load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), error);
}

void Scenario::Start(int64_t startNs) {
  startNs_ = startNs;
  next_ = 0;
}

std::vector<std::string> Scenario::Due(int64_t nowNs) {
  std::vector<std::string> out;
  while (next_ < steps_.size() && startNs_ + steps_[next_].atNs <= nowNs) {
    const Step& step = steps_[next_++];
    if (step.command == "repeat") {
      // A repeat at time 0 would loop for ever within one call.
      if (step.atNs == 0) break;
      // The origin moves by the repeat's own offset, not to nowNs, so late calls add no drift.
      Start(startNs_ + step.atNs);
      continue;
    }
    out.push_back(step.command);
  }
  return out;
}

int64_t Scenario::NextTime() const { return next_ < steps_.size() ? startNs_ + steps_[next_].atNs : INT64_MAX; }

}  // namespace lk70sim

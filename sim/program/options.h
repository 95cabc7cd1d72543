// lk70sim's command line: what it asks for, read into Options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "line.h"

namespace lk70sim {

struct Options {
  bool single = false;
  int address = 1;
  Line line;
  std::vector<std::string> startCommands;  // control commands run before the line opens
  std::string device, link, control, scenario, log, replay;
  bool readStdin = true, verbose = false, legacy = false;
  double turnaroundMs = 5;
  uint64_t seed = 0;
  bool help = false;     // print UsageText() and end
  bool version = false;  // print VersionText() and end
};

// Reads the command line into o; false with error set when it is refused.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error);

// What --help prints: the options, the control commands and scenario files.
std::string UsageText();
// What --version prints.
std::string VersionText();

}  // namespace lk70sim

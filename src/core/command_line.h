// The program's command line: it runs without arguments; --help and
// --version answer and end; anything else is a mistake (exit status 2).
#pragma once

#include <string>
#include <vector>

namespace trv {

struct CommandLineOutcome {
  bool run = true;   // go on and run the console
  int status = 0;    // the exit status when not
  std::string out;   // for the standard output stream
  std::string err;   // for the standard error stream
};

CommandLineOutcome ReadCommandLine(const std::vector<std::string>& args);
const char* ProgramVersion();

}  // namespace trv

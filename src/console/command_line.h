// The program's command line, read as GNU tools read theirs (getopt_long:
// long options may be abbreviated, "--name=VALUE" or "--name VALUE").
// Without options the console runs; --help and --version answer and end; a
// wrong argument gives a two-line hint and exit status 2.
//
// Options are rows of the table in command_line.cpp: a new option is one row
// there (its names, its value, its line of --help and what it sets) and, when
// it carries a setting, one field in CommandLineOptions.
#pragma once

#include <string>
#include <vector>

#include "faultlog/fault_history.h"

namespace trv {

// What the options ask of the run.
struct CommandLineOptions {
  std::vector<std::string> operands;  // arguments that are not options
  // --faults [FOLDER]: print the fault history and end; --format, --since,
  // --until and --device shape it.
  bool faults = false;
  bool historyShaped = false;  // one of those four was given
  FaultHistoryRequest history;
  // --monitor-only: the console only watches.
  bool monitorOnly = false;
  // --list-ports: say what COM1 to COM4 are and which serial devices the
  // host has, and end.
  bool listPorts = false;
};

struct CommandLineOutcome {
  bool run = true;   // go on and run the console
  int status = 0;    // the exit status when not
  std::string out;   // for the standard output stream
  std::string err;   // for the standard error stream
  CommandLineOptions options;
};

CommandLineOutcome ReadCommandLine(const std::vector<std::string>& args);
const char* ProgramVersion();

// Whether TRV_LK70_MONITOR_ONLY's value (nullptr when unset) asks for a
// console that only watches: any value but empty, 0, no, false and off.
bool MonitorOnlyAsked(const char* value);

}  // namespace trv

/*
 * Turns the arguments into an outcome for the caller: go on and run the console, or write the text
 * held in out or err and end with status. Nothing is printed and nothing exits here. The usage
 * text goes to out with status 0 when asked for, and to err behind the complaint with status 2.
 */
#include "core/command_line.h"

#ifndef TRV_LK70_VERSION
// Stands in when the build defines no version; a definition must carry its own quotes, since it is
// used as a string.
#define TRV_LK70_VERSION "unknown"
#endif

namespace trv {

namespace {

constexpr const char* kUsage =
    "Usage: trv_lk70 [--help | --version]\n"
    "\n"
    "Monitor-and-control console for a KORVAN redundant RF terminal system\n"
    "(QBX-316 switch unit with two MXU-740 terminals) or a single MXU-740, on\n"
    "one serial line. Run it without arguments in the folder that holds its\n"
    "data files (trv_lk.ini, trv_lk.flt, trv_lk.key), in a terminal of at\n"
    "least 80 x 30 characters; leave it with F7.\n"
    "\n"
    "Environment:\n"
    "  TRV_LK70_COM1 .. TRV_LK70_COM4  the device of COM1 .. COM4\n"
    "                                  (default /dev/ttyS0 .. /dev/ttyS3)\n"
    "  TRV_LK70_TERMLOG                a file that records the lines sent and\n"
    "                                  the replies received in terminal mode\n"
    "  TRV_LK70_AGENTX                 the AgentX socket of the host's snmpd,\n"
    "                                  to publish the equipment's state\n"
    "  TRV_LK70_SYSLOG_FACILITY        LOCAL0 .. LOCAL7, USER, DAEMON or off\n"
    "                                  (default LOCAL0)\n"
    "  TERM                            the terminal type (its terminfo entry\n"
    "                                  gives the key sequences)\n"
    "\n"
    "Exit status: 0 after F7; 1 when the serial port cannot be opened, the\n"
    "data files cannot be written or the terminal cannot show the console;\n"
    "2 for a wrong argument.\n";

}  // namespace

const char* ProgramVersion() { return TRV_LK70_VERSION; }

// args must leave out the program's own name, or the list would never be empty and the console
// never run.
CommandLineOutcome ReadCommandLine(const std::vector<std::string>& args) {
  CommandLineOutcome o;
  if (args.empty()) return o;
  o.run = false;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    o.out = kUsage;
    return o;
  }
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
    o.out = std::string("trv_lk70 ") + TRV_LK70_VERSION + "\n";
    return o;
  }
  // A known option with anything after it ends here too: "--help x" has two arguments, so neither
  // test above matches.
  o.status = 2;
  o.err = "trv_lk70: unexpected argument " + args[0] + "\n\n" + kUsage;
  return o;
}

}  // namespace trv

/*
 * Turns the arguments into a CommandLineOutcome, driven by one option table that feeds
 * getopt_long, the --help text and the error messages alike. ReadCommandLine builds getopt_long's
 * tables from the rows, maps each returned code back to its row and lets the row's function write
 * into the outcome. Rules that span several options are checked only after the whole line is read,
 * so the order of options doesn't matter to them. Whatever is wrong ends in Refuse, which replaces
 * any earlier answer with a hint and status 2. getopt_long keeps its state in process-wide
 * variables, so two calls must not overlap.
 */
#include "console/command_line.h"
#include "platform/system_log/escaped_text.h"

#include <getopt.h>

#include <cstring>
#include <string_view>

#ifndef TRV_LK70_VERSION
// Used only when the build doesn't define the version itself.
#define TRV_LK70_VERSION "unknown"
#endif

namespace trv {

namespace {

constexpr const char* kProgram = "trv_lk70";

// What an option does once read: its value (nullptr for none) goes into the
// outcome; an error text refuses the command line.
using ApplyOption = void (*)(const char* value, CommandLineOutcome& outcome, std::string& error);

// One row feeds getopt_long, --help and the messages, so a change here reaches all three.
struct OptionRow {
  const char* name;       // the long name, without "--"
  char shortName;         // 0 for none
  // Must agree with apply: with no_argument the function gets nullptr as its value.
  int argument;           // no_argument, required_argument or optional_argument
  const char* valueName;  // shown in --help after the name ("" for none)
  const char* help;       // the line of --help
  ApplyOption apply;
  bool takesOperands = false;  // arguments that are not options belong to it
};

// Declared ahead of its body because the table names it and its body walks the table.
void Usage(const char*, CommandLineOutcome& o, std::string&);
void Version(const char*, CommandLineOutcome& o, std::string&) {
  o.run = false;
  o.out = std::string(kProgram) + " " + TRV_LK70_VERSION + "\n";
}

// Leaves run true, as --list-ports does: the caller must look at the flag before starting the
// console.
void Faults(const char*, CommandLineOutcome& o, std::string&) { o.options.faults = true; }
// The value is judged by the history reader; text left in error makes ReadCommandLine refuse the
// line. historyShaped is set so that the option can be refused when --faults is absent.
void Format(const char* value, CommandLineOutcome& o, std::string& error) {
  o.options.historyShaped = true;
  ReadHistoryFormat(value, o.options.history, error);
}
void Since(const char* value, CommandLineOutcome& o, std::string& error) {
  o.options.historyShaped = true;
  ReadHistoryDate(value, false, o.options.history, error);
}
// Differs from Since in the flag passed to the date reader, which marks the end of the range;
// --help promises that a bare date there includes the whole day.
void Until(const char* value, CommandLineOutcome& o, std::string& error) {
  o.options.historyShaped = true;
  ReadHistoryDate(value, true, o.options.history, error);
}
void Device(const char* value, CommandLineOutcome& o, std::string& error) {
  o.options.historyShaped = true;
  ReadHistoryDevice(value, o.options.history, error);
}
void MonitorOnly(const char*, CommandLineOutcome& o, std::string&) { o.options.monitorOnly = true; }
void ListPorts(const char*, CommandLineOutcome& o, std::string&) { o.options.listPorts = true; }

// The order here is the order in --help. Help text is wrapped by hand: continuation lines start
// with 24 spaces to meet the column that Usage pads to.
const OptionRow kOptions[] = {
    {"help", 'h', no_argument, "", "print this text and exit", Usage},
    {"version", 'V', no_argument, "", "print the program's version and exit", Version},
    {"monitor-only", 0, no_argument, "", "only watch: refuse every key that changes\n"
     "                        the equipment or the records", MonitorOnly},
    {"list-ports", 0, no_argument, "", "say which device each of COM1 .. COM4 is, list the\n"
     "                        serial devices found, which open and which another\n"
     "                        program holds, and exit", ListPorts},
    {"faults", 0, no_argument, "", "[FOLDER]: print the fault history of FOLDER\n"
     "                        (default: the working folder) and exit", Faults, true},
    {"format", 0, required_argument, "FORMAT", "with --faults: text (default), csv, json (an\n"
     "                        array) or jsonl (one object a line)", Format},
    {"since", 0, required_argument, "DATE", "with --faults: from DATE (YYYY-MM-DD[THH:MM[:SS]])", Since},
    {"until", 0, required_argument, "DATE", "with --faults: up to DATE (a bare date: all of it)", Until},
    {"device", 0, required_argument, "NAME", "with --faults: only QBX, \"Unit A\" or \"Unit B\"", Device},
};

constexpr const char* kAbout =
    "Monitor-and-control console for a KORVAN redundant RF terminal system\n"
    "(QBX-316 switch unit with two MXU-740 terminals) or a single MXU-740, on\n"
    "one serial line. Run it in the folder that holds its data files\n"
    "(trv_lk.ini, trv_lk.flt, trv_lk.arc, trv_lk.key), in a terminal of at\n"
    "least 80 x 30 characters; leave it with F7.\n";

constexpr const char* kEnvironmentAndExit =
    "Environment:\n"
    "  TRV_LK70_COM1 .. TRV_LK70_COM4  the device of COM1 .. COM4\n"
    "                                  (default /dev/ttyS0 .. /dev/ttyS3)\n"
    "  TRV_LK70_TERMLOG                a file that records the lines sent and\n"
    "                                  the replies received in terminal mode\n"
    "  TRV_LK70_AGENTX                 the AgentX socket of the host's snmpd,\n"
    "                                  to publish the equipment's state\n"
    "  TRV_LK70_LINELOG                a file that records every frame sent and\n"
    "                                  every chunk received, replayable by\n"
    "                                  lk70sim --replay\n"
    "  TRV_LK70_LINELOG_LIMIT          its size before it is rotated, in bytes\n"
    "                                  (K and M taken; default 64M)\n"
    "  TRV_LK70_MONITOR_ONLY           1: as --monitor-only\n"
    "  TRV_LK70_SYSLOG_FACILITY        LOCAL0 .. LOCAL7, USER, DAEMON or off\n"
    "                                  (default LOCAL0)\n"
    "  TRV_LK70_HTTP=ADDR:PORT         serve the read-only web view and /metrics\n"
    "  TERM                            the terminal type (its terminfo entry\n"
    "                                  gives the key sequences)\n"
    "  NO_COLOR                        set (to any value): no colours\n"
    "\n"
    "Exit status: 0 after F7; 1 when the serial port cannot be opened, the\n"
    "data files cannot be written or the terminal cannot show the console;\n"
    "with --faults 0, or 1 when a file cannot be read; 2 for a wrong argument.\n";

// Four spaces stand in for a missing "-h, " so that the long names line up.
std::string OptionSpelling(const OptionRow& row) {
  std::string s = row.shortName != 0 ? std::string("-") + row.shortName + ", " : std::string("    ");
  s += std::string("--") + row.name;
  if (*row.valueName != '\0') {
    s += row.argument == optional_argument ? std::string("[=") + row.valueName + "]"
                                           : std::string("=") + row.valueName;
  }
  return s;
}

void Usage(const char*, CommandLineOutcome& o, std::string&) {
  o.run = false;
  std::string text = std::string("Usage: ") + kProgram + " [OPTION]...\n\n" + kAbout + "\nOptions:\n";
  for (const OptionRow& row : kOptions) {
    std::string line = "  " + OptionSpelling(row);
    // Help starts at column 24. "  -h, --help" is 12 characters and gets 12 spaces; a spelling of
    // 24 or more puts its help on the next line.
    line += line.size() < 24 ? std::string(24 - line.size(), ' ') : std::string("\n") + std::string(24, ' ');
    text += line + row.help + "\n";
  }
  o.out = text + "\n" + kEnvironmentAndExit;
}

// The value getopt_long returns for a row: its short name, or a code above
// every character for a long-only option.
int RowCode(std::size_t index) {
  // Short names fit in a char, so 256 plus the index can't collide with them: --help gives 'h',
  // --monitor-only, at index 2, gives 258. No row yields 0, which Complaint relies on for unknown
  // names.
  return kOptions[index].shortName != 0 ? kOptions[index].shortName : 256 + static_cast<int>(index);
}

const OptionRow* RowOfCode(int code) {
  for (std::size_t i = 0; i < std::size(kOptions); ++i) {
    if (RowCode(i) == code) return &kOptions[i];
  }
  return nullptr;
}

// getopt_long's own messages are turned off so that every message has one
// form; this says what it found wrong. `code` is getopt_long's optopt: the
// option used wrongly, or 0 for a long name it does not know.
std::string Complaint(int got, int code, const std::string& argument) {
  // Without the leading "--" the fault is in a short option, and code is its letter.
  if (argument.rfind("--", 0) != 0) {
    const std::string letter(1, static_cast<char>(code));
    return (got == ':' ? "option requires an argument -- '" : "invalid option -- '") + letter + "'";
  }
  if (const OptionRow* row = RowOfCode(code)) {
    return "option '--" + std::string(row->name) +
           (got == ':' ? "' requires an argument" : "' doesn't allow an argument");
  }
  // Cuts off "=VALUE", so that "--fo=csv" is looked up as "--fo".
  const std::string name = argument.substr(0, argument.find('='));
  int matches = 0;
  for (const OptionRow& row : kOptions) {
    // Counts the long names that begin with what was typed, without its two dashes: "--f" fits
    // faults and format and is ambiguous, while "--x" fits none and is unrecognized.
    if (std::string_view(row.name).substr(0, name.size() - 2) == std::string_view(name).substr(2)) ++matches;
  }
  return matches > 1 ? "option '" + name + "' is ambiguous" : "unrecognized option '" + name + "'";
}

void Refuse(CommandLineOutcome& o, const std::string& why) {
  o.run = false;
  o.status = 2;
  // Drops text already prepared, so "--version --bogus" prints only the error.
  o.out.clear();
  o.err = std::string(kProgram) + ": " + EscapedText(why) + "\nTry '" + kProgram + " --help' for more information.\n";
}

}  // namespace

const char* ProgramVersion() { return TRV_LK70_VERSION; }

bool MonitorOnlyAsked(const char* value) {
  if (value == nullptr) return false;
  const std::string_view v = value;
  // Spellings are compared exactly, so an unlisted one such as "nO" counts as asking for
  // monitor-only.
  for (const char* off : {"", "0", "no", "false", "off", "NO", "FALSE", "OFF", "No", "False", "Off"})
    if (v == off) return false;
  return true;
}

CommandLineOutcome ReadCommandLine(const std::vector<std::string>& args) {
  CommandLineOutcome o;
  std::vector<option> longOptions;
  std::string shortOptions = ":";  // ':' first: a missing value is told apart
  for (std::size_t i = 0; i < std::size(kOptions); ++i) {
    const OptionRow& row = kOptions[i];
    longOptions.push_back({row.name, row.argument, nullptr, RowCode(i)});
    if (row.shortName != 0) {
      shortOptions += row.shortName;
      if (row.argument == required_argument) shortOptions += ':';
      if (row.argument == optional_argument) shortOptions += "::";
    }
  }
  // getopt_long finds the end of the table by this all-zero row.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // getopt_long permutes and keeps pointers into argv: a private copy.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(kProgram);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  // The pointers are taken only once storage is complete, since growing it could move the strings.
  // The closing nullptr isn't counted in argc.
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  opterr = 0;
  optind = 0;  // 0, not 1: glibc starts its scan afresh
  bool operandsAllowed = false;
  std::string error;
  for (;;) {
    const int got = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (got == -1) break;
    if (got == '?' || got == ':') {
      Refuse(o, Complaint(got, optopt, argv[optind - 1] != nullptr ? argv[optind - 1] : ""));
      return o;
    }
    const OptionRow* row = RowOfCode(got);
    if (row == nullptr) continue;
    // A row's function runs at once but doesn't end the loop: after --help the remaining arguments
    // are still checked, and a later --version replaces its text.
    row->apply(optarg, o, error);
    if (!error.empty()) {
      Refuse(o, error);
      return o;
    }
    operandsAllowed = operandsAllowed || row->takesOperands;
  }
  // getopt_long has moved the operands behind the options by now, so "DIR --faults" works like
  // "--faults DIR".
  for (int i = optind; i < argc; ++i) o.options.operands.emplace_back(argv[i]);
  if (!o.options.operands.empty() && !operandsAllowed) {
    Refuse(o, "unexpected argument '" + o.options.operands.front() + "'");
    return o;
  }
  if (o.options.faults) {
    if (o.options.operands.size() > 1) {
      Refuse(o, "--faults takes one folder, not '" + o.options.operands[1] + "' as well");
      return o;
    }
    // Without an operand the request keeps its default folder.
    if (!o.options.operands.empty()) o.options.history.folder = o.options.operands.front();
  } else if (o.options.historyShaped) {
    Refuse(o, "--format, --since, --until and --device go with --faults");
    return o;
  }
  return o;
}

}  // namespace trv

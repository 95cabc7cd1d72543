// Every option of lk70sim is one row of the table below: its name, its
// value, its help and what it does; getopt_long's table and --help's text
// are made from it.
#include "options.h"

#include <string_view>

#include <getopt.h>

#include <cstdlib>
#include <sstream>

#include "control.h"
#include "device.h"
#include "help_layout.h"

namespace lk70sim {

namespace {

// Raw strings print exactly as they stand, line breaks included. This one opens without a break
// because it starts the help, while kClosing and kScenarioHelp begin with one to leave a blank
// line before them.
const char kIntroduction[] = R"(Usage: lk70sim [options]

Simulates a QBX-316 switch unit with MXU-740 units A and B at the two
addresses after its own, or (with --single) one MXU-740 terminal, on a new
pseudo-terminal (its path is printed on the first line of the output) or on
a serial device.
)";

const char kClosing[] = R"(
DEV is S (switch unit), A, B, or T (the single terminal; A also names it).

)";

// The control commands are many; their list is the "help" command's.
const char kControlHelp[] =
    "Control commands (set or clear faults, change readings, make a device silent\n"
    "or answer \"?\", inject garbage, hang up or unplug the line, ...) are read from\n"
    "standard input and from the --control socket; \"help\" lists them all, and\n"
    "lk70sim(1) and sim/README.md describe them.\n";

// The steps of the example fall at 2, 5 and 10 seconds, since each "+" counts from the step
// before; the plain 12 counts from the start again.
const char kScenarioHelp[] = R"(
Scenario file: one step a line, "TIME COMMAND"; TIME in seconds from the
start, or "+SECONDS" after the step before; "#" starts a comment line;
"TIME repeat" starts the file again. Example:
  2     fault A HPA on
  +3    mode B silent
  +5    mode B normal
  12    repeat
)";

// "A=HPA,UTM" -> device and its list.
bool SplitAssignment(const std::string& arg, std::string& device, std::vector<std::string>& values) {
  // Cuts at the first "=", and refuses a text without one or with nothing before it. Empty pieces
  // are dropped, so "A=HPA,,UTM" gives two values and "A=" gives none but still succeeds; callers
  // that need a certain number of values check the size themselves.
  const std::size_t eq = arg.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  device = arg.substr(0, eq);
  values.clear();
  std::stringstream in(arg.substr(eq + 1));
  for (std::string v; std::getline(in, v, ',');) {
    if (!v.empty()) values.push_back(v);
  }
  return true;
}

// --fault, --na and --absent: DEV=NAME,... as one control command per name.
std::string IndicatorList(Options& o, const std::string& v, const char* option, const std::string& before,
                          const std::string& after) {
  std::string dev;
  std::vector<std::string> list;
  if (!SplitAssignment(v, dev, list)) return std::string(option) + " needs DEV=NAME,...";
  // "--fault A=HPA,UTM" becomes "fault A HPA on" and "fault A UTM on". The names are not checked
  // here; they go into the commands as typed. The option's own name serves only for the error
  // text.
  for (const std::string& n : list) o.startCommands.push_back(before + dev + " " + n + after);
  return {};
}

std::string Start(Options& o, std::string command) {
  // Commands are kept in the order of the command line. The empty result means "taken", so a row
  // can return this call directly as its own result.
  o.startCommands.push_back(std::move(command));
  return {};
}

// take is a plain function pointer, so a row's lambda must not capture anything; all it may change
// is the Options it is handed. shortName comes last so that rows without a short form can leave it
// out.
struct OptionRow {
  const char* section;  // the heading of --help this option stands under
  const char* name;
  const char* value;    // nullptr: the option takes no value
  const char* help;     // lines separated by '\n'
  // Takes the option into o; an error text, or "" when taken.
  std::string (*take)(Options& o, const std::string& value);
  char shortName = 0;  // 0: none
};

// UsageText starts a new heading when the section pointer changes, not when the text differs, so
// rows must name these arrays and not repeat the words as literals.
const char kEquipment[] = "Equipment";
const char kLine[] = "Line";
const char kControl[] = "Control and scenarios";

// A row's place here is also its place in getopt_long's table, which is how ParseOptions gets back
// from an option to its row. Rows of one section must stand together, or --help prints the heading
// again.
const OptionRow kOptions[] = {
    {kEquipment, "single", nullptr, "one terminal instead of the redundant system",
     [](Options& o, const std::string&) {
       o.single = true;
       return std::string();
     }},
    {kEquipment, "address", "N",
     "switch unit's address, units at N+1 and N+2; or the\n"
     "terminal's address (default 1)",
     [](Options& o, const std::string& v) {
       char* end = nullptr;
       const long n = std::strtol(v.c_str(), &end, 10);
       // The limit leaves room for the units at N+1 and N+2: 253 puts them at 254 and 255. The
       // test for an empty text is needed because strtol reads it as 0 with nothing left over,
       // which would pass for an address. The same limit holds with --single.
       if (v.empty() || *end != '\0' || n < 0 || n > 253) return std::string("--address needs 0 to 253");
       o.address = static_cast<int>(n);
       return std::string();
     }},
    {kEquipment, "baud", "RATE",
     "every device's line speed: 300 600 1200 2400 4800\n"
     "9600 19200 (default 9600)",
     [](Options& o, const std::string& v) {
       const long n = std::strtol(v.c_str(), nullptr, 10);
       if (!IsSupportedSpeed(static_cast<uint32_t>(n)))
         return std::string("--baud needs 300, 600, 1200, 2400, 4800, 9600 or 19200");
       o.line.speed = static_cast<uint32_t>(n);
       return std::string();
     }},
    {kEquipment, "parity", "P",
     "every device's parity: EV (even, 7 data bits), OD\n"
     "(odd, 7 data bits), NO (none, 8 data bits); always 2\n"
     "stop bits (default EV)",
     [](Options& o, const std::string& v) {
       const auto p = ParseParity(v);
       if (!p) return std::string("--parity needs EV, OD or NO");
       o.line.parity = *p;
       return std::string();
     }},
    {kEquipment, "line", "DEV=RATE,P",
     "one device's line settings (in the redundant system\n"
     "the line faces the switch unit; a unit's settings\n"
     "are those of its link to the switch unit)",
     [](Options& o, const std::string& v) {
       std::string dev;
       std::vector<std::string> list;
       if (!SplitAssignment(v, dev, list) || list.size() != 2) return std::string("--line needs DEV=RATE,PARITY");
       // "S=9600,OD" becomes "set S baud 9600" and "set S parity OD". Unlike --baud and --parity,
       // the values are not checked here but passed on as commands.
       Start(o, "set " + dev + " baud " + list[0]);
       return Start(o, "set " + dev + " parity " + list[1]);
     }},
    {kEquipment, "id", "DEV=TEXT", "a device's identification text",
     [](Options& o, const std::string& v) {
       // SplitAssignment would cut the text at its commas, so the "=" is looked for here; further
       // "=" signs stay part of the text.
       const std::size_t eq = v.find('=');
       if (eq == std::string::npos) return std::string("--id needs DEV=TEXT");
       return Start(o, "set " + v.substr(0, eq) + " id " + v.substr(eq + 1));
     }},
    {kEquipment, "legacy", nullptr,
     "legacy software texts on every device (\"316 SW_1.04\",\n"
     "\"740R SW_1.00\")",
     [](Options& o, const std::string&) {
       o.legacy = true;
       return std::string();
     }},
    {kEquipment, "k-model", "DEV", "the unit is a \"K\" model (\"740K SW_2.10\")",
     [](Options& o, const std::string& v) { return Start(o, "set " + v + " id " + kUnitKIdentification); }},
    {kEquipment, "fault", "DEV=NAME,...", "fault indicators set at start",
     [](Options& o, const std::string& v) { return IndicatorList(o, v, "--fault", "fault ", " on"); }},
    {kEquipment, "na", "DEV=NAME,...", "indicators not applicable at start",
     [](Options& o, const std::string& v) { return IndicatorList(o, v, "--na", "fault ", " na"); }},
    {kEquipment, "absent", "DEV=OPT,...", "unit options absent: rfj rsw lfe lpe xfe clna hpa",
     [](Options& o, const std::string& v) { return IndicatorList(o, v, "--absent", "option ", " off"); }},
    {kEquipment, "locked", "DEV", "the device starts locked (LM_ reads LK)",
     [](Options& o, const std::string& v) { return Start(o, "set " + v + " lock LK"); }},
    {kEquipment, "mode", "DEV=MODE", "reply mode at start (see \"mode\" below)",
     [](Options& o, const std::string& v) {
       std::string dev;
       std::vector<std::string> list;
       // Exactly one mode is accepted: "A=silent" becomes "mode A silent", while "A=" and
       // "A=silent,normal" are refused.
       if (!SplitAssignment(v, dev, list) || list.size() != 1) return std::string("--mode needs DEV=MODE");
       return Start(o, "mode " + dev + " " + list[0]);
     }},
    {kEquipment, "parity-mismatch", "M",
     "answer (default) or silent: what a device does with a\n"
     "request read with parity errors",
     [](Options& o, const std::string& v) { return Start(o, "parity-mismatch " + v); }},
    {kEquipment, "fault-bytes", "STYLE",
     "fault characters printable (default), raw (only the\n"
     "bits set: NUL when all is well) or filled (the bits\n"
     "plus 0x08: two faults at once are often CR or LF)",
     [](Options& o, const std::string& v) { return Start(o, "fault-bytes " + v); }},
    {kEquipment, "lock-texts", "long", "LM_ answers LOCKED/ENABLED instead of LK/EN",
     [](Options& o, const std::string& v) { return Start(o, "lock-texts " + v); }},
    {kEquipment, "seed", "N", "seed of the random numbers (garbage, demo activity)",
     [](Options& o, const std::string& v) {
       o.seed = std::strtoull(v.c_str(), nullptr, 10);
       return std::string();
     }},

    {kLine, "device", "PATH", "run on this serial device instead of a pseudo-terminal",
     [](Options& o, const std::string& v) {
       o.device = v;
       return std::string();
     }},
    {kLine, "link", "PATH", "keep a symbolic link PATH to the pseudo-terminal",
     [](Options& o, const std::string& v) {
       o.link = v;
       return std::string();
     }},
    {kLine, "turnaround", "MS", "delay between a request's end and its reply (default 5)",
     [](Options& o, const std::string& v) {
       o.turnaroundMs = std::strtod(v.c_str(), nullptr);
       if (o.turnaroundMs < 0 || o.turnaroundMs > 10000) return std::string("--turnaround needs 0 to 10000 ms");
       return std::string();
     }},

    {kControl, "control", "PATH", "accept control commands on a unix socket at PATH",
     [](Options& o, const std::string& v) {
       o.control = v;
       return std::string();
     }},
    {kControl, "no-stdin", nullptr, "do not read control commands from standard input",
     [](Options& o, const std::string&) {
       o.readStdin = false;
       return std::string();
     }},
    {kControl, "scenario", "FILE", "run the timed steps of FILE (see below)",
     [](Options& o, const std::string& v) {
       o.scenario = v;
       return std::string();
     }},
    {kControl, "replay", "FILE",
     "FILE is the equipment, the simulated devices stay silent: "
     "a console's line log (TRV_LK70_LINELOG) is followed as a recording, "
     "answering each frame with its recorded answer; any other file is "
     "played as timed byte chunks (see lk70sim(1))",
     [](Options& o, const std::string& v) {
       o.replay = v;
       return std::string();
     }},
    {kControl, "log", "FILE", "log every received frame with a timestamp",
     [](Options& o, const std::string& v) {
       o.log = v;
       return std::string();
     }},
    {kControl, "drift", nullptr, "readings wander",
     [](Options& o, const std::string&) { return Start(o, "drift on"); }},
    {kControl, "flaky", nullptr, "faults come and go",
     [](Options& o, const std::string&) { return Start(o, "flaky on"); }},
    {kControl, "demo", nullptr, "--drift and --flaky",
     [](Options& o, const std::string&) {
       // Stores the same two commands as --drift and --flaky would, so there is no separate demo
       // setting to keep in step.
       Start(o, "drift on");
       return Start(o, "flaky on");
     }},
    {kControl, "verbose", nullptr, "every frame and what became of it on standard error",
     [](Options& o, const std::string&) {
       o.verbose = true;
       return std::string();
     }},
    {kControl, "help", nullptr, "this text",
     [](Options& o, const std::string&) {
       o.help = true;
       return std::string();
     }, 'h'},
    {kControl, "version", nullptr, "the program's version",
     [](Options& o, const std::string&) {
       o.version = true;
       return std::string();
     }, 'V'},
};

// --help's layout: the option and its value, then its text from this column.
constexpr std::size_t kHelpColumn = 25;

}  // namespace

// Works through the arguments from left to right and stops at the first error, so o may be partly
// filled when this returns false. An option given twice overwrites a plain setting but adds its
// start commands again.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  std::vector<option> longOptions;
  std::string shortOptions = ":";  // ':' first: a missing value is told apart
  for (const OptionRow& r : kOptions) {
    // With a null flag and a value of 0, getopt_long returns 0 for every long option and tells
    // which one through index alone.
    longOptions.push_back({r.name, r.value != nullptr ? required_argument : no_argument, nullptr, 0});
    // No ":" follows the letter, so a short option cannot take a value; a row with both would need
    // one added here.
    if (r.shortName != 0) shortOptions += r.shortName;
  }
  // getopt_long finds the end of its table by this row of zeros.
  longOptions.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;  // the messages are ours
  // getopt keeps its position in a global; setting it back lets the function be called more than
  // once in a process.
  optind = 1;
  for (;;) {
    int index = -1;
    const int got = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), &index);
    if (got == -1) break;
    if (got == '?' || got == ':') {
      const std::string argument = argv[optind - 1];
      const bool isLong = argument.rfind("--", 0) == 0;
      // A long option is named without its value, so "--drift=3" is reported as "--drift". For a
      // short one getopt leaves the letter in optopt.
      const std::string bad = isLong ? argument.substr(0, argument.find('=')) : std::string("-") + static_cast<char>(optopt);
      // getopt_long says no more than '?' for a long option given a value
      // it takes none: the table tells it from a name it does not know.
      int known = 0;
      for (const OptionRow& r : kOptions) {
        // Names are compared by their beginning because getopt_long accepts shortened ones. "--li"
        // fits line and link and is ambiguous, "--drift=3" fits one row and so was given a value
        // it does not take, and a name that fits none is unknown.
        if (isLong && std::string_view(r.name).starts_with(std::string_view(bad).substr(2))) ++known;
      }
      // The missing value is tested first, since the count would mislead there: "--fault" alone
      // also fits fault-bytes.
      error = got == ':' ? bad + " needs a value"
              : known > 1 ? bad + " is ambiguous"
              : known == 1 ? bad + " takes no value"
                           : "unrecognized option " + bad;
      return false;
    }
    // A short option leaves index at -1 and returns its letter, which is looked up among the rows
    // here.
    if (index < 0) {
      for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        if (kOptions[i].shortName == got) index = static_cast<int>(i);
      }
    }
    if (index < 0) continue;
    // optarg is null for an option without a value, and a std::string must not be made from a null
    // pointer.
    error = kOptions[index].take(o, optarg != nullptr ? optarg : "");
    if (!error.empty()) return false;
    // What stands before still counts: "--baud 7 --help" is an error, while "--help --baud 7"
    // shows the help.
    if (o.help || o.version) return true;  // the rest of the line does not matter then
  }
  // Whatever is left after the options is refused, as the program takes no plain arguments.
  if (optind < argc) {
    error = std::string("unexpected argument ") + argv[optind];
    return false;
  }
  return true;
}

// Ends with its own line break because main prints the text as it is.
std::string VersionText() { return std::string("lk70sim ") + TRV_LK70_VERSION + "\n"; }

std::string UsageText() {
  std::string out = kIntroduction;
  const char* section = nullptr;
  for (const OptionRow& r : kOptions) {
    if (section != r.section) {
      section = r.section;
      out += std::string("\n") + section + ":\n";
    }
    // Gives "  -h, --help" for a row with a short form and "  --baud RATE" for one with a value.
    std::string usage = r.shortName != 0 ? std::string("  -") + r.shortName + ", --" + r.name
                                         : std::string("  --") + r.name;
    if (r.value != nullptr) usage += std::string(" ") + r.value;
    out += HelpEntry(usage, r.help, kHelpColumn);
  }
  return out + kClosing + kControlHelp + kScenarioHelp;
}

}  // namespace lk70sim

// The command table: every control command with its help, and the line
// that finds a command's row and runs it.
#include "control.h"

#include <sstream>

#include "help_layout.h"

namespace lk70sim {

namespace {

// Splits at white space, so runs of blanks give no empty words, and an empty or blank line gives
// an empty list.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Help's layout: the command and its arguments, then its text from this column.
constexpr std::size_t kHelpColumn = 26;

}  // namespace

// Gives the text behind the first n words exactly as typed, which joining the split words again
// would not: for "set A id  TRV  316", RestAfter(3) gives "TRV  316" with both inner blanks kept.
// Blanks at the end of the line stay in the result too.
std::string CommandWords::RestAfter(std::size_t n) const {
  std::size_t pos = 0;
  // Each round skips the blanks before a word and then the word itself, so pos ends on the blank
  // behind the nth word. With n = 0 the loop does nothing and only leading blanks are dropped.
  for (std::size_t i = 0; i < n; ++i) {
    pos = line.find_first_not_of(" \t", pos);
    // The line has fewer than n words.
    if (pos == std::string::npos) return {};
    pos = line.find_first_of(" \t", pos);
    // The word just passed reaches the end of the line, so nothing can follow it.
    if (pos == std::string::npos) return {};
  }
  pos = line.find_first_not_of(" \t", pos);
  return pos == std::string::npos ? std::string() : line.substr(pos);
}

// Execute and HelpText both walk this table down to the row with the null name, so a new row must
// go above that one. A null function marks a row that is only help, as the second "set" row, whose
// lines run through the first. A null help text hides a row that still runs, as "exit". Some rows
// share one function, which gets the command's own name as word 0.
const Controller::Command Controller::kCommands[] = {
    {"help", "", "this text", &Controller::Help},
    {"show", "", "state of every device", &Controller::Show},
    {"frames", "[N]", "the last N frames received (default 10)", &Controller::Frames},
    {"fault", "DEV NAME on|off|na",
     "set a fault indicator (switch: XVA XVB P05 P32 ULA ULB ULS\n"
     "DLA DLB DLS; unit: RST UL DL PS5 P12 HPA LNA ULD UTM DLD DTM\n"
     "ILD ITM); \"na\" only where the indicator has a not-applicable bit",
     &Controller::Fault},
    {"clear", "DEV", "every fault indicator of DEV back to OK", &Controller::Clear},
    {"set", "DEV KEY VALUE",
     "change the equipment: unit keys ucf dcf uca dca (MHz, dB)\n"
     "uct dct hpt (C) tuv tdv tiv hpv (V) rf (ON OFF WRM NA)\n"
     "sel (0-3) rfj; switch keys xva xvb v5 v32 (V) uls dls (A B NA)\n"
     "ulm dlm (AUTO MAN NA); both: lock (LK EN) baud (300..19200)\n"
     "parity (EV OD NO); values of readings may be \"na\"",
     &Controller::Set},
    {"set", "DEV id TEXT", "identification text (the rest of the line)", nullptr},
    {"address", "DEV N", "device address 0-255", &Controller::Address},
    {"option", "DEV NAME on|off", "unit option fitted or absent: rfj rsw lfe lpe xfe clna hpa", &Controller::Option},
    {"mode", "DEV MODE [COUNT]",
     "how DEV answers: normal silent question garbage split\n"
     "overlong noend late junk loststart glitch midswitch echolost;\n"
     "COUNT "
     "replies, or until changed",
     &Controller::Mode},
    {"garbage", "[N]", "put N random bytes on the line now (default 16)", &Controller::Garbage},
    {"inject", "TEXT", "put TEXT on the line now (\\r \\n \\t \\\\ \\xNN escapes)", &Controller::Inject},
    {"turnaround", "MS", "delay before a reply starts", &Controller::Number},
    {"split", "PARTS PAUSE_MS", "how \"split\" replies are cut (PARTS 0: at every byte)", &Controller::Split},
    {"late", "MS",
     "when the end mark of a \"late\" reply arrives after the request\n"
     "(default 1977, the console's time-out at 9600 baud)",
     &Controller::Number},
    {"junk", "N", "length of the junk burst of a \"junk\" reply (default 300)", &Controller::Number},
    {"lost", "N", "characters a \"loststart\" reply loses at its start (default 1)", &Controller::Number},
    {"ack-delay", "MS", "extra delay before a command's acknowledgement (default 0)", &Controller::Number},
    {"trailer", "TEXT|off", "text between every reply's payload line and its \"]\"", &Controller::Trailer},
    {"fault-bytes", "printable|raw|filled",
     "how fault characters are formed: printable (default), raw\n"
     "(only the set bits, NUL when all is well) or filled (set bits\n"
     "plus 0x08: CR, LF for two faults at once), as on a 7-bit line",
     &Controller::FaultBytesStyle},
    {"lock-texts", "short|long", "LM_ answers LK/EN (default) or LOCKED/ENABLED", &Controller::LockTexts},
    {"overlong", "N", "length of \"overlong\" replies", &Controller::Number},
    {"parity-mismatch", "answer|silent", "what a device does with a request read with parity errors",
     &Controller::ParityMismatch},
    {"drift", "on|off", "readings wander (demo)", &Controller::Drift},
    {"flaky", "on|off", "faults come and go (demo)", &Controller::Flaky},
    {"log", "PATH|off", "log every received frame with a timestamp", &Controller::Log},
    {"hangup", "",
     "the console sees its line hang up (the pseudo-terminal is\n"
     "closed and at once replaced under the same link; on a\n"
     "device: DTR dropped for half a second)",
     &Controller::Port},
    {"unplug", "",
     "the line vanishes as an unplugged adapter does (the\n"
     "pseudo-terminal is closed and the link removed)",
     &Controller::Port},
    {"replug", "", "the line comes back under the same link", &Controller::Port},
    {"quit", "", "end the simulator", &Controller::Quit},
    {"exit", "", nullptr, &Controller::Quit},
    {nullptr, nullptr, nullptr, nullptr},
};

// Builds the help from the table itself in row order, so a new row shows up here without further
// work.
std::string Controller::HelpText() {
  std::string out = "Control commands (devices: S switch unit, A, B units; T the single terminal):\n";
  for (const Command* c = kCommands; c->name != nullptr; ++c) {
    if (c->help == nullptr) continue;
    std::string usage = std::string("  ") + c->name;
    // The arguments are read without a null check, so a row with a name and help needs at least ""
    // here.
    if (*c->arguments != '\0') usage += std::string(" ") + c->arguments;
    out += HelpEntry(usage, c->help, kHelpColumn);
  }
  return out;
}

// Runs the first row whose name equals the first word and returns what its function returns. A
// line such as "frames 5" reaches Frames with the words "frames" and "5", the whole line and the
// caller's time.
std::string Controller::Execute(const std::string& commandLine, int64_t nowNs) {
  const CommandWords w{commandLine, Words(commandLine), nowNs};
  // The test for no words must come first, since the second test reads the first word. Leading
  // blanks are already gone, so an indented "# note" is skipped as well.
  if (w.words.empty() || w[0][0] == '#') return "";
  for (const Command* c = kCommands; c->name != nullptr; ++c) {
    // The whole name must match, capitals included: "Help" or "fram" finds no row. The null test
    // keeps a help-only row from being called.
    if (c->run != nullptr && w[0] == c->name) return (this->*c->run)(w);
  }
  return ControlError("unknown command " + w[0] + " (try help)");
}

}  // namespace lk70sim

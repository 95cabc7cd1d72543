// lk70sim: the equipment simulator on a pseudo-terminal or a serial device.
#include <errno.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control.h"
#include "encoding.h"
#include "line_endpoint.h"
#include "model.h"
#include "replay.h"
#include "scenario.h"
#include "sim_port.h"

namespace {

using namespace lk70sim;

// Printed by --help ahead of Controller::HelpText() and kScenarioHelp, which is where its "below"
// points. It is written by hand, so an option added to kLongOptions and ParseOptions has to be
// added here too.
const char kUsage[] = R"(Usage: lk70sim [options]

Simulates a QBX-316 switch unit with MXU-740 units A and B at the two
addresses after its own, or (with --single) one MXU-740 terminal, on a new
pseudo-terminal (its path is printed on the first line of the output) or on
a serial device.

Equipment:
  --single               one terminal instead of the redundant system
  --address N            switch unit's address, units at N+1 and N+2; or the
                         terminal's address (default 1)
  --baud RATE            every device's line speed: 300 600 1200 2400 4800
                         9600 19200 (default 9600)
  --parity P             every device's parity: EV (even, 7 data bits), OD
                         (odd, 7 data bits), NO (none, 8 data bits); always 2
                         stop bits (default EV)
  --line DEV=RATE,P      one device's line settings (in the redundant system
                         the line faces the switch unit; a unit's settings
                         are those of its link to the switch unit)
  --id DEV=TEXT          a device's identification text
  --legacy               legacy software texts on every device ("316 SW_1.04",
                         "740R SW_1.00")
  --k-model DEV          the unit is a "K" model ("740K SW_2.10")
  --fault DEV=NAME,...   fault indicators set at start
  --na DEV=NAME,...      indicators not applicable at start
  --absent DEV=OPT,...   unit options absent: rfj rsw lfe lpe xfe clna hpa
  --locked DEV           the device starts locked (LM_ reads LK)
  --mode DEV=MODE        reply mode at start (see "mode" below)
  --parity-mismatch M    answer (default) or silent: what a device does with a
                         request read with parity errors
  --fault-bytes STYLE    fault characters printable (default), raw (only the
                         bits set: NUL when all is well) or filled (the bits
                         plus 0x08: two faults at once are often CR or LF)
  --lock-texts long      LM_ answers LOCKED/ENABLED instead of LK/EN
  --seed N               seed of the random numbers (garbage, demo activity)

Line:
  --device PATH          run on this serial device instead of a pseudo-terminal
  --link PATH            keep a symbolic link PATH to the pseudo-terminal
  --turnaround MS        delay between a request's end and its reply (default 5)

Control and scenarios:
  --control PATH         accept control commands on a unix socket at PATH
  --no-stdin             do not read control commands from standard input
  --scenario FILE        run the timed steps of FILE (see below)
  --replay FILE          play FILE's timed byte chunks as the equipment (see
                         sim/README.md); the simulated devices stay silent
  --log FILE             log every received frame with a timestamp
  --drift                readings wander
  --flaky                faults come and go
  --demo                 --drift and --flaky
  --verbose              every frame and what became of it on standard error
  --help                 this text

DEV is S (switch unit), A, B, or T (the single terminal; A also names it).

)";

// The raw string begins with a line break, which puts an empty line between this and the command
// help printed before it.
const char kScenarioHelp[] = R"(
Scenario file: one step a line, "TIME COMMAND"; TIME in seconds from the
start, or "+SECONDS" after the step before; "#" starts a comment line;
"TIME repeat" starts the file again. Example:
  2     fault A HPA on
  +3    mode B silent
  +5    mode B normal
  12    repeat
)";

// Monotonic time, which does not jump when the wall clock is set. The line, the scenario and the
// controller are all given this clock, so Loop() can compare their times to find the next wake-up.
int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Local time to the millisecond. tm counts years from 1900 and months from 0, hence the additions,
// and a tv_nsec of 250,000,000 prints as .250.
std::string WallClock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ts.tv_nsec / 1000000);
  return buf;
}

// Gives, for example, "9600 EV stop 2". When evenNoneAlike is set the parity shows as EV/NO and
// h.parity is not used; " mixed" marks a frame whose characters were not all heard with the same
// line settings.
std::string HeardText(const HeardLine& h) {
  std::string p = h.evenNoneAlike ? "EV/NO" : ParityText(h.parity);
  return std::to_string(h.speed) + " " + p + " stop " + std::to_string(h.stopBits) + (h.mixed ? " mixed" : "");
}

// The timestamp is the time of writing, not f.atNs, which is monotonic and cannot be turned into a
// date. Escape keeps control characters from breaking the log line.
std::string FrameLogLine(const FrameRecord& f) {
  return WallClock() + "  " + Escape(f.frame) + "  [" + HeardText(f.heard) + "]  " +
         (f.device.empty() ? std::string("-") : f.device) + ": " + f.outcome;
}

// What ParseOptions collects and Program runs on. Settings of a single device become entries of
// startCommands rather than fields, so they go through the same Controller::Execute as typed
// commands. An empty path leaves its feature off, except that an empty device selects a
// pseudo-terminal. A seed of 0 means that the model is not seeded.
struct Options {
  bool single = false;
  int address = 1;
  Line line;
  std::vector<std::string> startCommands;  // control commands run before the line opens
  std::string device, link, control, scenario, log, replay;
  bool readStdin = true, verbose = false, legacy = false;
  double turnaroundMs = 5;
  uint64_t seed = 0;
};

// "A=HPA,UTM" -> device and its list.
bool SplitAssignment(const std::string& arg, std::string& device, std::vector<std::string>& values) {
  // The first '=' divides the text, and a missing or leading one is refused. Empty items are
  // dropped: "A=HPA,,UTM" gives HPA and UTM, while "A=" succeeds with no values, so callers that
  // need a certain number check the size of the list.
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

// Every option; those with a value take it as "--name=VALUE" or "--name VALUE".
const option kLongOptions[] = {
    {"single", no_argument, nullptr, 0},        {"address", required_argument, nullptr, 0},
    {"baud", required_argument, nullptr, 0},    {"parity", required_argument, nullptr, 0},
    {"line", required_argument, nullptr, 0},    {"id", required_argument, nullptr, 0},
    {"legacy", no_argument, nullptr, 0},        {"k-model", required_argument, nullptr, 0},
    {"fault", required_argument, nullptr, 0},   {"na", required_argument, nullptr, 0},
    {"absent", required_argument, nullptr, 0},  {"locked", required_argument, nullptr, 0},
    {"mode", required_argument, nullptr, 0},    {"parity-mismatch", required_argument, nullptr, 0},
    {"seed", required_argument, nullptr, 0},    {"device", required_argument, nullptr, 0},
    {"link", required_argument, nullptr, 0},    {"turnaround", required_argument, nullptr, 0},
    {"control", required_argument, nullptr, 0}, {"no-stdin", no_argument, nullptr, 0},
    {"scenario", required_argument, nullptr, 0}, {"log", required_argument, nullptr, 0},
    {"drift", no_argument, nullptr, 0},         {"flaky", no_argument, nullptr, 0},
    {"demo", no_argument, nullptr, 0},          {"verbose", no_argument, nullptr, 0},
    {"fault-bytes", required_argument, nullptr, 0}, {"lock-texts", required_argument, nullptr, 0},
    {"replay", required_argument, nullptr, 0},  {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// Returns false with error set at the first option it refuses. Modes, fault names and device names
// are not judged here; they go into startCommands, and Run() stops if one of those is refused.
// --help prints its text and exits from inside this function.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  opterr = 0;  // the messages are ours
  optind = 1;
  for (;;) {
    int index = -1;
    // The leading ':' makes getopt_long return ':' for a missing value instead of '?', which is
    // what allows two different messages below.
    const int got = getopt_long(argc, argv, ":h", kLongOptions, &index);
    if (got == -1) break;
    if (got == '?' || got == ':') {
      // optopt holds the letter of an unknown short option and is 0 for an unknown long one. In
      // that case the text comes from the argument just passed, argv[optind - 1].
      const std::string bad = optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                          : std::string(argv[optind - 1]);
      error = got == ':' ? bad + " needs a value" : "unknown option " + bad + " (see --help)";
      return false;
    }
    // A short -h leaves index at -1, so 'h' must be ruled out before kLongOptions[index] is read.
    const std::string a = got == 'h' ? std::string("--help") : std::string("--") + kLongOptions[index].name;
    auto value = [&]() -> std::string { return optarg != nullptr ? optarg : ""; };
    std::string dev;
    std::vector<std::string> list;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage << Controller::HelpText() << kScenarioHelp;
      std::exit(0);
    } else if (a == "--single") {
      o.single = true;
    } else if (a == "--address") {
      const std::string v = value();
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      // *end must be the terminating zero, so "12x" is refused. The limit leaves room for the two
      // units after the switch unit: 253 puts them at 254 and 255. It applies to a single terminal
      // as well.
      if (v.empty() || *end != '\0' || n < 0 || n > 253) {
        error = "--address needs 0 to 253";
        return false;
      }
      o.address = static_cast<int>(n);
    } else if (a == "--baud") {
      const std::string v = value();
      const long n = std::strtol(v.c_str(), nullptr, 10);
      if (!IsSupportedSpeed(static_cast<uint32_t>(n))) {
        error = "--baud needs 300, 600, 1200, 2400, 4800, 9600 or 19200";
        return false;
      }
      o.line.speed = static_cast<uint32_t>(n);
    } else if (a == "--parity") {
      const auto p = ParseParity(value());
      if (!p) {
        error = "--parity needs EV, OD or NO";
        return false;
      }
      o.line.parity = *p;
    } else if (a == "--line") {
      if (!SplitAssignment(value(), dev, list) || list.size() != 2) {
        error = "--line needs DEV=RATE,PARITY";
        return false;
      }
      // Speed and parity are separate settings, so "A=4800,OD" becomes "set A baud 4800" and "set
      // A parity OD".
      o.startCommands.push_back("set " + dev + " baud " + list[0]);
      o.startCommands.push_back("set " + dev + " parity " + list[1]);
    } else if (a == "--id") {
      // Split by hand at the first '=', because SplitAssignment would cut an identification text
      // at its commas.
      const std::string v = value();
      const std::size_t eq = v.find('=');
      if (eq == std::string::npos) {
        error = "--id needs DEV=TEXT";
        return false;
      }
      o.startCommands.push_back("set " + v.substr(0, eq) + " id " + v.substr(eq + 1));
    } else if (a == "--legacy") {
      o.legacy = true;
    } else if (a == "--k-model") {
      o.startCommands.push_back("set " + value() + " id " + kUnitKIdentification);
    } else if (a == "--fault" || a == "--na" || a == "--absent") {
      if (!SplitAssignment(value(), dev, list)) {
        error = a + " needs DEV=NAME,...";
        return false;
      }
      // One command for each name: "--fault A=HPA,UTM" gives "fault A HPA on" and "fault A UTM
      // on", while --na ends them with "na" and --absent makes "option" commands ending in "off".
      for (const std::string& n : list) {
        o.startCommands.push_back(a == "--absent" ? "option " + dev + " " + n + " off"
                                                  : "fault " + dev + " " + n + (a == "--fault" ? " on" : " na"));
      }
    } else if (a == "--locked") {
      o.startCommands.push_back("set " + value() + " lock LK");
    } else if (a == "--mode") {
      if (!SplitAssignment(value(), dev, list) || list.size() != 1) {
        error = "--mode needs DEV=MODE";
        return false;
      }
      o.startCommands.push_back("mode " + dev + " " + list[0]);
    } else if (a == "--fault-bytes") {
      o.startCommands.push_back("fault-bytes " + value());
    } else if (a == "--lock-texts") {
      o.startCommands.push_back("lock-texts " + value());
    } else if (a == "--replay") {
      o.replay = value();
    } else if (a == "--parity-mismatch") {
      o.startCommands.push_back("parity-mismatch " + value());
    } else if (a == "--seed") {
      o.seed = std::strtoull(value().c_str(), nullptr, 10);
    } else if (a == "--device") {
      o.device = value();
    } else if (a == "--link") {
      o.link = value();
    } else if (a == "--turnaround") {
      // Fractions of a millisecond are accepted; Run() turns 2.5 into 2,500,000 ns.
      o.turnaroundMs = std::strtod(value().c_str(), nullptr);
      if (o.turnaroundMs < 0 || o.turnaroundMs > 10000) {
        error = "--turnaround needs 0 to 10000 ms";
        return false;
      }
    } else if (a == "--control") {
      o.control = value();
    } else if (a == "--no-stdin") {
      o.readStdin = false;
    } else if (a == "--scenario") {
      o.scenario = value();
    } else if (a == "--log") {
      o.log = value();
    } else if (a == "--drift") {
      o.startCommands.push_back("drift on");
    } else if (a == "--flaky") {
      o.startCommands.push_back("flaky on");
    } else if (a == "--demo") {
      o.startCommands.push_back("drift on");
      o.startCommands.push_back("flaky on");
    } else if (a == "--verbose") {
      o.verbose = true;
    }
    if (!error.empty()) return false;
  }
  // The options have been used up by now, so anything left is a plain argument, and the program
  // takes none.
  if (optind < argc) {
    error = std::string("unexpected argument ") + argv[optind] + " (see --help)";
    return false;
  }
  return true;
}

// A client of the control socket, with its unfinished line.
struct ControlClient { int fd; std::string pending; };

// write() may take only part of the text, so the loop goes on from where it stopped. An
// interrupted call is repeated; any other failure ends the loop without a report to the caller.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Returns the listening descriptor, or -1 with error set. It is non-blocking, so accept4 in Loop()
// cannot hang if a client has already left again.
int ListenOn(const std::string& path, std::string& error) {
  sockaddr_un addr{};
  // The path needs one byte more than its length for the terminating zero, and the memcpy below
  // copies that byte too, relying on this test.
  if (path.size() >= sizeof addr.sun_path) {
    error = "control socket path too long";
    return -1;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // bind() fails on a name that exists, such as the socket file of an earlier run, so the name is
  // removed first.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
    error = "control socket " + path + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

// Owns the equipment model with its line, controller, scenario and port, and runs them from a
// single poll loop. Run() prepares everything and calls Loop(), then Cleanup(). Commands from
// standard input, socket clients and the scenario are executed one after another on the same
// controller. The callbacks set in Run() keep this, and line_ refers to model_, so the object must
// not be moved or copied.
class Program {
 public:
  // The other initialisers read o_, not o, since o has been moved from by then.
  explicit Program(Options o) : o_(std::move(o)), model_(o_.single ? Model::Single(o_.address, o_.line)
                                                                   : Model::Redundant(o_.address, o_.line)),
                                line_(model_), control_(model_, line_) {}

  // Returns 2 when a start command, the log, the scenario or the replay file is refused, which is
  // found out before the line opens. It returns 1 when the port, the link, the control socket or
  // the loop fails, and 0 after a normal end.
  int Run() {
    if (o_.seed) model_.Seed(o_.seed);
    // Done before the start commands, so that a text given with --id or --k-model replaces the
    // legacy one.
    if (o_.legacy) {
      for (Device& d : model_.devices()) {
        d.identification = d.kind == DeviceKind::Switch ? kLegacySwitchIdentification : kLegacyUnitIdentification;
      }
    }
    line_.turnaroundNs = static_cast<int64_t>(o_.turnaroundMs * 1e6);
    control_.setLog = [this](const std::string& path) { return OpenLog(path); };
    // log_ is looked up for each frame, so a log opened or closed while running takes effect at
    // once. std::endl flushes, which keeps the file current for anyone following it.
    line_.onFrame = [this](const FrameRecord& f) {
      if (log_) *log_ << FrameLogLine(f) << std::endl;
      if (o_.verbose) std::cerr << FrameLogLine(f) << "\n";
    };
    for (const std::string& cmd : o_.startCommands) {
      const std::string answer = control_.Execute(cmd, NowNs());
      // A refused command answers with this prefix. The answer brings its own line end, so none is
      // added when it is printed.
      if (answer.rfind("error: ", 0) == 0) {
        std::cerr << "lk70sim: " << cmd << ": " << answer;
        return 2;
      }
    }
    if (!o_.log.empty()) {
      const std::string err = OpenLog(o_.log);
      if (!err.empty()) {
        std::cerr << "lk70sim: " << err << "\n";
        return 2;
      }
    }
    std::string error;
    // The order matters: CheckScenario reads the steps that Load has just filled in. Both leave
    // their reason in error.
    if (!o_.scenario.empty() && (!scenario_.Load(o_.scenario, error) || !CheckScenario(error))) {
      std::cerr << "lk70sim: scenario " << o_.scenario << ": " << error << "\n";
      return 2;
    }
    control_.portAction = [this](const std::string& action) { return PortAction(action); };
    ReplayScript replay;
    if (!o_.replay.empty() && !replay.Load(o_.replay, error)) {
      std::cerr << "lk70sim: replay: " << error << "\n";
      return 2;
    }
    port_ = o_.device.empty() ? SimPort::OpenPty(error) : SimPort::OpenDevice(o_.device, FacingLine(), error);
    if (!port_) {
      std::cerr << "lk70sim: " << error << "\n";
      return 1;
    }
    if (port_->isPty()) port_->Apply(FacingLine(), error);
    if (!o_.link.empty()) {
      // symlink() does not replace an existing name, so a link left from before has to go first.
      unlink(o_.link.c_str());
      if (symlink(port_->path().c_str(), o_.link.c_str()) != 0) {
        std::cerr << "lk70sim: link " << o_.link << ": " << std::strerror(errno) << "\n";
        return 1;
      }
    }
    if (!o_.control.empty()) {
      listenFd_ = ListenOn(o_.control, error);
      if (listenFd_ < 0) {
        std::cerr << "lk70sim: " << error << "\n";
        return 1;
      }
    }
    // Printed and flushed after the link and the control socket are made, so a script that waits
    // for this first line can use both straight away. Messages for people go to standard error and
    // stay out of its way.
    std::cout << port_->path() << std::endl;
    std::cerr << "lk70sim: " << (model_.redundant() ? "redundant system" : "single terminal") << " on "
              << port_->path() << (o_.link.empty() ? "" : " (" + o_.link + ")") << "; type \"help\" for commands\n";
    // Started last, so that the times in the replay count from a line that is already open.
    if (!o_.replay.empty()) line_.StartReplay(std::move(replay), NowNs());
    const int status = Loop();
    Cleanup();
    return status;
  }

 private:
  const Line& FacingLine() { return model_.FacingLine(model_.devices().front()); }

  // Every step of the scenario is tried, before the line opens, on an
  // equipment of its own built like this one: a typo is found at the start,
  // naming its line, not when its step comes due.
  bool CheckScenario(std::string& error) {
    // The start commands are run on the scratch equipment first, so the steps meet the state they
    // will find later. setLog and portAction are replaced by stubs that report success, which lets
    // a step that would open a log or unplug the line be tried without doing so.
    Model scratch = o_.single ? Model::Single(o_.address, o_.line) : Model::Redundant(o_.address, o_.line);
    LineEndpoint line(scratch);
    Controller control(scratch, line);
    control.setLog = [](const std::string&) { return std::string(); };
    control.portAction = [](const std::string&) { return std::string(); };
    for (const std::string& cmd : o_.startCommands) control.Execute(cmd, 0);
    for (const Scenario::Step& step : scenario_.steps()) {
      // The word belongs to the scenario file itself and is not a control command, so it is not
      // tried on the controller.
      if (step.command == "repeat") continue;
      const std::string answer = control.Execute(step.command, step.atNs);
      if (answer.rfind("error: ", 0) == 0) {
        // Cuts the 7 characters of "error: " from the front and the line end from the back, 8 in
        // all: of the 11 characters in "error: bad" with its line end, the 3 of "bad" remain.
        error = "line " + std::to_string(step.lineNumber) + ": " + step.command + ": " +
                answer.substr(7, answer.size() - 8);
        return false;
      }
    }
    return true;
  }

  // A pseudo-terminal (re)created under the link.
  std::string OpenLine() {
    // The new pseudo-terminal may have another path than the last one, so the link is made again
    // to point to it. An empty result means success, otherwise it is the reason.
    std::string error;
    port_ = SimPort::OpenPty(error);
    if (!port_) return error;
    port_->Apply(FacingLine(), error);
    if (!o_.link.empty()) {
      unlink(o_.link.c_str());
      if (symlink(port_->path().c_str(), o_.link.c_str()) != 0)
        return "link " + o_.link + ": " + std::strerror(errno);
    }
    return {};
  }

  // Carries out replug, unplug and hangup for the controller; an empty result means done,
  // otherwise it is the reason. An empty port_ is what marks the line as unplugged, so replug
  // needs it empty and the others need it set.
  std::string PortAction(const std::string& action) {
    if (action == "replug") {
      if (port_) return "the line is not unplugged";
      const std::string err = OpenLine();
      if (err.empty()) std::cerr << "lk70sim: replugged on " << port_->path() << "\n";
      return err;
    }
    if (!port_) return "the line is unplugged (replug first)";
    if (!port_->isPty()) {
      // A serial device stays open. Its hang-up is a drop of DTR, and Loop() raises the signal
      // again once the 500,000,000 ns, half a second, are over.
      if (action != "hangup") return action + " needs a pseudo-terminal";
      const int dtr = TIOCM_DTR;
      if (ioctl(port_->fd(), TIOCMBIC, &dtr) != 0) return std::string("DTR: ") + std::strerror(errno);
      dtrUpAtNs_ = NowNs() + 500'000'000;
      return {};
    }
    // Closing the master side is what the console sees as a hang-up; the
    // equipment's state lives in the model, not in the line.
    port_.reset();
    // These characters were meant for the line just closed and would otherwise come out on the
    // next one.
    pendingOut_.clear();
    if (!o_.link.empty()) unlink(o_.link.c_str());
    if (action == "unplug") return {};
    return OpenLine();  // hangup: the line is back at once
  }

  // The old log is closed before the new one is tried, so after a failure nothing is logged. An
  // empty path just closes it, and an existing file is added to, not overwritten.
  std::string OpenLog(const std::string& path) {
    log_.reset();
    if (path.empty()) return {};
    auto f = std::make_unique<std::ofstream>(path, std::ios::app);
    if (!*f) return "cannot write " + path;
    log_ = std::move(f);
    return {};
  }

  void Execute(const std::string& command, int replyFd) {
    const std::string answer = control_.Execute(command, NowNs());
    if (replyFd >= 0) WriteAll(replyFd, answer);
  }

  // Each pass first does what has come due: model changes, scenario steps, the controller's tick
  // and characters for the line. It then sleeps in ppoll until the next event or some input. A
  // quit command or one of the blocked signals ends it with 0, a failed poll or a lost serial
  // device with 1.
  int Loop() {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGHUP);
    // The signals must be blocked to be delivered through signalfd. Otherwise they would end the
    // process at once and Run() would never reach Cleanup().
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    // Writing to a client that has hung up then fails with an error, which WriteAll handles,
    // instead of killing the program.
    signal(SIGPIPE, SIG_IGN);
    const int sigFd = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    scenario_.Start(NowNs());
    bool stdinOpen = o_.readStdin;
    std::string stdinPending;
    std::string& out = pendingOut_;  // due characters not yet taken by the line
    while (!control_.quitRequested) {
      int64_t now = NowNs();
      line_.RunDueChanges(now);
      for (const std::string& cmd : scenario_.Due(now)) {
        const std::string answer = control_.Execute(cmd, now);
        if (o_.verbose || answer.rfind("error: ", 0) == 0) std::cerr << "scenario: " << cmd << ": " << answer;
      }
      control_.Tick(now);
      // Zero means that no DTR drop is in progress.
      if (dtrUpAtNs_ != 0 && now >= dtrUpAtNs_ && port_) {
        const int dtr = TIOCM_DTR;
        ioctl(port_->fd(), TIOCMBIS, &dtr);
        dtrUpAtNs_ = 0;
      }
      ScheduledByte b{};
      // The queue is emptied while the line is unplugged too, so old replies do not turn up after
      // a replug.
      while (line_.PopDue(now, b)) {
        if (port_) out += static_cast<char>(b.byte);  // an unplugged line carries nothing
      }
      if (port_) FollowLineSettings();
      if (port_ && !out.empty()) {
        // The line may take only part of the text. What it does not take stays in out for a later
        // pass.
        const ssize_t n = write(port_->fd(), out.data(), out.size());
        if (n > 0) out.erase(0, static_cast<std::size_t>(n));
      }

      // The code after ppoll walks this list with k in the same order and under the same
      // conditions, so an entry added here needs its own k++ at the same place there.
      std::vector<pollfd> fds;
      // The line keeps slot 0 even when unplugged, because poll ignores a negative descriptor and
      // reports no events for it. POLLOUT is asked for only while characters wait; an idle line is
      // nearly always writable and would keep waking the loop.
      fds.push_back({port_ ? port_->fd() : -1, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0});
      if (sigFd >= 0) fds.push_back({sigFd, POLLIN, 0});
      if (stdinOpen) fds.push_back({STDIN_FILENO, POLLIN, 0});
      if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
      for (const ControlClient& c : clients_) fds.push_back({c.fd, POLLIN, 0});

      int64_t wake = std::min({line_.NextEventTime(), scenario_.NextTime(), control_.NextTickNs(),
                               dtrUpAtNs_ != 0 ? dtrUpAtNs_ : INT64_MAX});
      timespec timeout{};
      timespec* tp = nullptr;
      // INT64_MAX means that nothing is planned, and the null timeout then lets ppoll wait for
      // input without limit.
      if (wake != INT64_MAX) {
        // An event already past gives 0 and not a negative time, which ppoll would reject. A wait
        // of 1,500,000,000 ns splits into 1 s and 500,000,000 ns.
        const int64_t wait = std::max<int64_t>(0, wake - NowNs());
        timeout.tv_sec = wait / 1000000000LL;
        timeout.tv_nsec = wait % 1000000000LL;
        tp = &timeout;
      }
      if (ppoll(fds.data(), fds.size(), tp, nullptr) < 0) {
        if (errno == EINTR) continue;
        std::cerr << "lk70sim: poll: " << std::strerror(errno) << "\n";
        return 1;
      }
      std::size_t k = 0;
      const pollfd portFd = fds[k++];
      if (port_ && (portFd.revents & POLLIN)) ReadLine();
      // An error or hang-up ends the program only for a serial device; on a pseudo-terminal these
      // events are passed over.
      if (port_ && !port_->isPty() && (portFd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        std::cerr << "lk70sim: " << port_->path() << " has gone\n";
        return 1;
      }
      if (sigFd >= 0 && (fds[k++].revents & POLLIN)) break;
      if (stdinOpen) {
        const pollfd in = fds[k++];
        if (in.revents & (POLLIN | POLLHUP)) {
          char buf[512];
          const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
          if (n <= 0) {
            // At end of file poll would report the descriptor as ready on every pass, so it is no
            // longer polled.
            stdinOpen = false;  // no more commands from there; keep running
          } else {
            stdinPending.append(buf, static_cast<std::size_t>(n));
            // One read can bring several commands or just part of one. Complete lines are
            // executed, and the rest waits in stdinPending for its line end.
            for (std::size_t nl; (nl = stdinPending.find('\n')) != std::string::npos;) {
              const std::string cmd = stdinPending.substr(0, nl);
              stdinPending.erase(0, nl + 1);
              std::cout << control_.Execute(cmd, NowNs()) << std::flush;
            }
          }
        }
      }
      if (listenFd_ >= 0 && (fds[k++].revents & POLLIN)) {
        const int c = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The newcomer has no entry in fds during this pass. Added at the end, it leaves the
        // positions of the others unchanged, and it is polled from the next pass on.
        if (c >= 0) clients_.push_back({c, {}});
      }
      ServeClients(fds, k);
    }
    if (sigFd >= 0) close(sigFd);
    return 0;
  }

  void ReadLine() {
    char buf[512];
    const ssize_t n = read(port_->fd(), buf, sizeof buf);
    if (n <= 0) return;
    const HeardLine heard = port_->Heard();
    const int64_t now = NowNs();
    // The read is taken as the moment the last character arrived, and the first is dated back from
    // it. Three characters at 9600 take 1,145,833 ns each, so the first is placed 2,291,666 ns
    // before now.
    const int64_t first = now - (n - 1) * CharacterNs(heard.speed);
    line_.Receive(std::string_view(buf, static_cast<std::size_t>(n)), first, heard);
  }

  // first is the index in fds of the first client's entry, and clients_ is in the same order as
  // those entries. Clients that stay open are gathered in keep, so none is erased while the loop
  // is running over the list.
  void ServeClients(const std::vector<pollfd>& fds, std::size_t first) {
    std::vector<ControlClient> keep;
    for (std::size_t i = 0; i < clients_.size(); ++i) {
      ControlClient& c = clients_[i];
      // A client accepted in this pass lies beyond the end of fds and counts as having no events.
      const short ev = first + i < fds.size() ? fds[first + i].revents : 0;
      bool open = true;
      if (ev & (POLLIN | POLLHUP | POLLERR)) {
        char buf[512];
        const ssize_t n = read(c.fd, buf, sizeof buf);
        if (n <= 0) {
          open = false;
        } else {
          c.pending.append(buf, static_cast<std::size_t>(n));
          // Limits what a client can pile up without a line end. One that goes over it is closed,
          // and the commands still waiting in its text are not run.
          if (c.pending.size() > 65536) open = false;
          for (std::size_t nl; open && (nl = c.pending.find('\n')) != std::string::npos;) {
            const std::string cmd = c.pending.substr(0, nl);
            c.pending.erase(0, nl + 1);
            Execute(cmd, c.fd);
          }
        }
      }
      if (open) {
        keep.push_back(c);
      } else {
        close(c.fd);
      }
    }
    clients_ = std::move(keep);
  }

  // A real device follows the line settings once the reply that changed
  // them has gone; a pseudo-terminal's settings are the console's business.
  void FollowLineSettings() {
    if (port_->isPty() || port_->applied() == FacingLine()) return;
    std::string error;
    if (!port_->Apply(FacingLine(), error)) std::cerr << "lk70sim: " << error << "\n";
  }

  // Removes the names this run has put in the file system, the socket and the link, so that
  // neither is left pointing to something that has ended.
  void Cleanup() {
    for (const ControlClient& c : clients_) close(c.fd);
    if (listenFd_ >= 0) {
      close(listenFd_);
      unlink(o_.control.c_str());
    }
    if (!o_.link.empty()) unlink(o_.link.c_str());
  }

  // Members are initialised in the order they stand here, whatever the constructor's list says.
  // model_ is built from o_, line_ refers to model_, and control_ is given both, so these four
  // must keep their order.
  Options o_;
  Model model_;
  LineEndpoint line_;
  Controller control_;
  Scenario scenario_;
  std::unique_ptr<SimPort> port_;
  std::unique_ptr<std::ofstream> log_;
  int listenFd_ = -1;
  std::vector<ControlClient> clients_;
  std::string pendingOut_;  // due characters not yet taken by the line
  int64_t dtrUpAtNs_ = 0;   // a device's DTR comes back up after a hang-up
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::cerr << "lk70sim: " << error << "\n";
    return 2;
  }
  // The temporary Program lives until Run() has returned, and the result of Run() becomes the exit
  // status.
  return Program(std::move(options)).Run();
}

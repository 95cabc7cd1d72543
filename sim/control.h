// The simulator's control commands: one text line each, from the terminal,
// the control socket or a scenario file. Also the demo activity: readings
// that drift and faults that come and go.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "line_endpoint.h"
#include "model.h"

namespace lk70sim {

// One command line cut into words, with the time it runs at.
struct CommandWords {
  const std::string& line;
  std::vector<std::string> words;
  int64_t nowNs;

  std::size_t size() const { return words.size(); }
  const std::string& operator[](std::size_t i) const { return words[i]; }
  // The text after the first n words, as typed (texts keep their spaces).
  std::string RestAfter(std::size_t n) const;
};

class Controller {
 public:
  Controller(Model& model, LineEndpoint& line) : model_(model), line_(line) {}

  // Runs one command line; returns the answer text (lines ending in "\n";
  // errors begin with "error: ").
  std::string Execute(const std::string& commandLine, int64_t nowNs);
  static std::string HelpText();

  // Demo activity, run from Tick once a second while enabled.
  bool drift = false;
  bool flaky = false;
  void Tick(int64_t nowNs);
  int64_t NextTickNs() const { return (drift || flaky) ? nextTickNs_ : INT64_MAX; }

  bool quitRequested = false;
  // The program's frame log ("log PATH", "log off"); returns an error text or "".
  std::function<std::string(const std::string& path)> setLog;
  // The program's line: "hangup", "unplug", "replug"; returns an error text
  // or "". The equipment's state is kept through all three.
  std::function<std::string(const std::string& action)> portAction;

  // What the equipment looks like now, one line per device.
  std::string Describe() const;

 private:
  // One row of the command table: what help shows and what runs. A row
  // without a handler is a further form of the command above it, shown in
  // help only; a row without help text is an alias help leaves out.
  struct Command {
    const char* name;
    const char* arguments;
    const char* help;  // lines separated by '\n'
    std::string (Controller::*run)(const CommandWords&);
  };
  static const Command kCommands[];

  // The equipment's state (control_equipment.cpp).
  std::string Fault(const CommandWords& w);
  std::string Clear(const CommandWords& w);
  std::string Set(const CommandWords& w);
  std::string Address(const CommandWords& w);
  std::string Option(const CommandWords& w);
  std::string Mode(const CommandWords& w);

  // How replies are formed and what goes on the line (control_reply_forms.cpp).
  std::string Garbage(const CommandWords& w);
  std::string Inject(const CommandWords& w);
  std::string Number(const CommandWords& w);  // turnaround, overlong, late, junk
  std::string Split(const CommandWords& w);
  std::string Trailer(const CommandWords& w);
  std::string FaultBytesStyle(const CommandWords& w);
  std::string LockTexts(const CommandWords& w);
  std::string ParityMismatch(const CommandWords& w);

  // What the simulator shows and its program (control_program.cpp).
  std::string Help(const CommandWords& w);
  std::string Show(const CommandWords& w);
  std::string Frames(const CommandWords& w);
  std::string Log(const CommandWords& w);
  std::string Port(const CommandWords& w);
  std::string Quit(const CommandWords& w);

  // Demo activity (demo_activity.cpp).
  std::string Drift(const CommandWords& w);
  std::string Flaky(const CommandWords& w);
  std::string Switch(bool& flag, const CommandWords& w);
  void DriftStep();
  void FlakyStep(int64_t nowNs);

  Model& model_;
  LineEndpoint& line_;
  int64_t nextTickNs_ = 0;
  struct FlakyFault { std::string device; int index; int64_t clearAtNs; };
  std::vector<FlakyFault> flakyFaults_;
  int64_t nextFlakyNs_ = 0;
};

// Answers shared by the commands.
inline std::string ControlError(const std::string& text) { return "error: " + text + "\n"; }
inline constexpr const char* kControlOk = "ok\n";

}  // namespace lk70sim

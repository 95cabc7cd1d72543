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

class Controller {
 public:
  Controller(Model& model, LineEndpoint& line) : model_(model), line_(line) {}

  // Runs one command line; returns the answer text (lines ending in "\n";
  // errors begin with "error: ").
  std::string Execute(const std::string& commandLine, int64_t nowNs);
  static const char* HelpText();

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
  std::string Fault(const std::vector<std::string>& words);
  std::string Set(const std::vector<std::string>& words, const std::string& rest);
  std::string Option(const std::vector<std::string>& words);
  std::string Mode(const std::vector<std::string>& words);
  std::string Frames(const std::vector<std::string>& words) const;
  void Drift();
  void Flaky(int64_t nowNs);

  Model& model_;
  LineEndpoint& line_;
  int64_t nextTickNs_ = 0;
  struct FlakyFault { std::string device; int index; int64_t clearAtNs; };
  std::vector<FlakyFault> flakyFaults_;
  int64_t nextFlakyNs_ = 0;
};

// Decodes "\r", "\n", "\t", "\\" and "\xNN" in a control argument.
std::string Unescape(const std::string& text);
// Shows a frame or reply with its control characters escaped.
std::string Escape(const std::string& bytes);

}  // namespace lk70sim

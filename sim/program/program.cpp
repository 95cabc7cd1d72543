/*
 * Sets up the simulated equipment and puts it on a line: Run goes through frame hooks, start
 * commands, log, scenario, replay, port, link and control socket, then hands over to Loop. A
 * refused command, log, scenario or replay ends Run with 2, and a port, link or socket that cannot
 * be had ends it with 1. PortAction may later drop or swap port_ while model_ keeps the
 * equipment's state, so a null port_ means unplugged. OpenLine, OpenLog and PortAction return an
 * empty string for success, otherwise the error text.
 */
#include "program.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "frame_log.h"
#include "replay.h"

namespace lk70sim {

namespace {

// Shared by the constructor and CheckScenario, so a scenario is tried on the same kind of
// equipment, address and line as the real one.
Model BuildModel(const Options& o) {
  return o.single ? Model::Single(o.address, o.line) : Model::Redundant(o.address, o.line);
}

bool IsError(const std::string& answer) { return answer.rfind("error: ", 0) == 0; }

}  // namespace

// Members are initialised in the order program.h declares them, so o_ is filled before model_ is
// built from it; the parameter o has been moved from by then.
Program::Program(Options o) : o_(std::move(o)), model_(BuildModel(o_)), line_(model_), control_(model_, line_) {}

int Program::Run() {
  if (o_.seed) model_.Seed(o_.seed);
  if (o_.legacy) {
    for (Device& d : model_.devices()) {
      d.identification = d.kind == DeviceKind::Switch ? kLegacySwitchIdentification : kLegacyUnitIdentification;
    }
  }
  // Milliseconds to nanoseconds: the default 5 becomes 5000000.
  line_.turnaroundNs = static_cast<int64_t>(o_.turnaroundMs * 1e6);
  control_.setLog = [this](const std::string& path) { return OpenLog(path); };
  // log_ is looked up at each frame, so a log opened or closed while running takes effect with the
  // next one. std::endl flushes every line to the file at once.
  line_.onFrame = [this](const FrameRecord& f) {
    if (log_) *log_ << FrameLogLine(f) << std::endl;
    if (o_.verbose) std::cerr << FrameLogLine(f) << "\n";
  };
  for (const std::string& cmd : o_.startCommands) {
    const std::string answer = control_.Execute(cmd, NowNs());
    if (IsError(answer)) {
      std::cerr << "lk70sim: " << cmd << ": " << answer;
      return 2;
    }
  }
  // Comes after the start commands, so the log option replaces a log that one of them opened.
  if (!o_.log.empty()) {
    const std::string err = OpenLog(o_.log);
    if (!err.empty()) {
      std::cerr << "lk70sim: " << err << "\n";
      return 2;
    }
  }
  std::string error;
  if (!o_.scenario.empty() && (!scenario_.Load(o_.scenario, error) || !CheckScenario(error))) {
    std::cerr << "lk70sim: scenario " << o_.scenario << ": " << error << "\n";
    return 2;
  }
  control_.portAction = [this](const std::string& action) { return PortAction(action); };
  // A console's line log is followed as a recording; any other file is a
  // script of timed chunks.
  ReplayScript replay;
  RecordingReplay recording;
  // Takes the reason the file is no recording, which is not printed: the file is then tried as a
  // script, and only that failure is reported.
  std::string notRecording;
  const bool followsRecording = !o_.replay.empty() && recording.Load(o_.replay, notRecording);
  if (!o_.replay.empty() && !followsRecording && !replay.Load(o_.replay, error)) {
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
    // symlink fails when the name exists, so a link left at this path has to go first.
    unlink(o_.link.c_str());
    if (symlink(port_->path().c_str(), o_.link.c_str()) != 0) {
      std::cerr << "lk70sim: link " << o_.link << ": " << std::strerror(errno) << "\n";
      return 1;
    }
  }
  if (!o_.control.empty() && !socket_.Listen(o_.control, error)) {
    std::cerr << "lk70sim: " << error << "\n";
    return 1;
  }
  // Standard output gets the bare path, flushed at once, so that a calling program can read it;
  // the messages around it go to standard error.
  std::cout << port_->path() << std::endl;
  std::cerr << "lk70sim: " << (model_.redundant() ? "redundant system" : "single terminal") << " on "
            << port_->path() << (o_.link.empty() ? "" : " (" + o_.link + ")")
            << HelpHint() << "\n";
  if (followsRecording) {
    // Limits is read before the recording is moved into line_. Its delays count from each frame,
    // so unlike a script it needs no start time.
    for (const std::string& limit : recording.Limits()) std::cerr << "lk70sim: replay: " << limit << "\n";
    line_.StartReplay(std::move(recording));
  } else if (!o_.replay.empty()) {
    line_.StartReplay(std::move(replay), NowNs());
  }
  const int status = Loop();
  if (!o_.link.empty()) unlink(o_.link.c_str());
  return status;
}

std::string Program::HelpHint() const {
  if (o_.readStdin) return "; type \"help\" for commands";
  if (!o_.control.empty()) return "; \"help\" on " + o_.control + " lists the commands";
  return "";
}

// Every step of the scenario is tried, before the line opens, on an
// equipment of its own built like this one: a typo is found at the start,
// naming its line, not when its step comes due.
bool Program::CheckScenario(std::string& error) {
  Model scratch = BuildModel(o_);
  LineEndpoint line(scratch);
  Controller control(scratch, line);
  // These stubs report success without acting, so the check opens no log and leaves the port
  // alone.
  control.setLog = [](const std::string&) { return std::string(); };
  control.portAction = [](const std::string&) { return std::string(); };
  // Brings the scratch equipment to the state the first step will meet; Run has already dealt with
  // refused start commands.
  for (const std::string& cmd : o_.startCommands) control.Execute(cmd, 0);
  for (const Scenario::Step& step : scenario_.steps()) {
    if (step.command == "repeat") continue;
    const std::string answer = control.Execute(step.command, step.atNs);
    if (IsError(answer)) {
      // Cuts the 7 characters of "error: " and the answer's closing character: from "error: bad
      // value" and a newline, "bad value" is left.
      error = "line " + std::to_string(step.lineNumber) + ": " + step.command + ": " +
              answer.substr(7, answer.size() - 8);
      return false;
    }
  }
  return true;
}

// A pseudo-terminal (re)created under the link.
std::string Program::OpenLine() {
  std::string error;
  port_ = SimPort::OpenPty(error);
  if (!port_) return error;
  port_->Apply(FacingLine(), error);
  // The new pseudo-terminal may have another path, so the link is made again to point at it.
  if (!o_.link.empty()) {
    unlink(o_.link.c_str());
    if (symlink(port_->path().c_str(), o_.link.c_str()) != 0) return "link " + o_.link + ": " + std::strerror(errno);
  }
  return {};
}

// After "unplug" port_ is null, so only "replug" is accepted; with a port open "replug" is
// refused.
std::string Program::PortAction(const std::string& action) {
  if (action == "replug") {
    if (port_) return "the line is not unplugged";
    const std::string err = OpenLine();
    if (err.empty()) std::cerr << "lk70sim: replugged on " << port_->path() << "\n";
    return err;
  }
  if (!port_) return "the line is unplugged (replug first)";
  if (!port_->isPty()) {
    if (action != "hangup") return action + " needs a pseudo-terminal";
    const int dtr = TIOCM_DTR;
    if (ioctl(port_->fd(), TIOCMBIC, &dtr) != 0) return std::string("DTR: ") + std::strerror(errno);
    // DTR was just dropped; this sets the time for raising it to half a second from now.
    dtrUpAtNs_ = NowNs() + 500'000'000;
    return {};
  }
  // Closing the master side is what the console sees as a hang-up; the
  // equipment's state lives in the model, not in the line.
  port_.reset();
  // Characters still waiting for the closed line are dropped, or they would go out on the next
  // one.
  pendingOut_.clear();
  if (!o_.link.empty()) unlink(o_.link.c_str());
  if (action == "unplug") return {};
  return OpenLine();  // hangup: the line is back at once
}

std::string Program::OpenLog(const std::string& path) {
  // The old log is closed before the new one is tried, so after a failure nothing is logged. An
  // empty path just ends logging; an existing file is appended to.
  log_.reset();
  if (path.empty()) return {};
  auto f = std::make_unique<std::ofstream>(path, std::ios::app);
  if (!*f) return "cannot write " + path;
  log_ = std::move(f);
  return {};
}

// Needs an open port, as port_ is used unchecked. Settings that already match are not applied
// again.
void Program::FollowLineSettings() {
  if (port_->isPty() || port_->applied() == FacingLine()) return;
  std::string error;
  if (!port_->Apply(FacingLine(), error)) std::cerr << "lk70sim: " << error << "\n";
}

}  // namespace lk70sim

// Commands about the simulator itself: help, what it shows, its frame log,
// its line and its end.
#include <sstream>

#include "control.h"
#include "encoding.h"
#include "escapes.h"
#include "requests.h"

namespace lk70sim {

std::string Controller::Help(const CommandWords&) { return HelpText(); }

std::string Controller::Show(const CommandWords&) { return Describe(); }

std::string Controller::Frames(const CommandWords& w) {
  // Ten frames are shown by default, also when the word given is not a number or is negative.
  std::size_t n = 10;
  if (w.size() > 1) {
    const auto v = ParseNumber(w[1]);
    if (v && *v >= 0) n = static_cast<std::size_t>(*v);
  }
  const auto& frames = line_.frames();
  std::ostringstream out;
  // The comparison comes before the subtraction because the sizes are unsigned: 25 frames with n
  // 10 start at 15, while 4 frames start at 0 instead of wrapping round.
  for (std::size_t i = frames.size() > n ? frames.size() - n : 0; i < frames.size(); ++i) {
    const FrameRecord& f = frames[i];
    // Nanoseconds are printed as seconds: 1234567890 reads 1.235.
    out << FixedNumber(static_cast<double>(f.atNs) / 1e9, 3) << " " << Escape(f.frame) << " -> "
        << (f.device.empty() ? "-" : f.device) << ": " << f.outcome << "\n";
  }
  return out.str();
}

std::string Controller::Log(const CommandWords& w) {
  if (w.size() != 2) return ControlError("usage: log PATH|off");
  if (!setLog) return ControlError("no log here");
  // The word off becomes an empty path for setLog. An empty text coming back means success.
  const std::string err = setLog(w[1] == "off" ? std::string() : w.RestAfter(1));
  return err.empty() ? kControlOk : ControlError(err);
}

// hangup, unplug and replug: the program does them to its line.
std::string Controller::Port(const CommandWords& w) {
  // w[0] is the command word itself, passed on below, so one method serves all three commands.
  if (w.size() != 1) return ControlError("usage: " + w[0]);
  if (!portAction) return ControlError("no line here");
  const std::string err = portAction(w[0]);
  return err.empty() ? kControlOk : ControlError(err);
}

std::string Controller::Quit(const CommandWords&) {
  quitRequested = true;
  return "bye\n";
}

}  // namespace lk70sim

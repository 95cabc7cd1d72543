// Commands that shape what goes on the line: bytes put there now, the
// reply delay, and the forms of the faulty and unusual replies.
#include <optional>

#include "control.h"
#include "escapes.h"
#include "requests.h"

namespace lk70sim {

namespace {

// Commands that take one number, within [0, high], for the line or the model.
struct NumberSetting {
  const char* command;
  // Highest value accepted, itself included; Number checks the lower limit, 0, for all rows.
  double high;
  void (*apply)(Model&, LineEndpoint&, double);
};

// The lambdas capture nothing, so they convert to plain function pointers and fit a constexpr
// table. Times are typed in milliseconds and kept in nanoseconds: "late 250" stores 250000000.
// Lengths and character counts lose any fraction.
constexpr NumberSetting kNumberSettings[] = {
    {"turnaround", 100000, [](Model&, LineEndpoint& l, double v) { l.turnaroundNs = static_cast<int64_t>(v * 1e6); }},
    {"overlong", 100000, [](Model& m, LineEndpoint&, double v) { m.overlongLength = static_cast<std::size_t>(v); }},
    {"late", 60000, [](Model& m, LineEndpoint&, double v) { m.lateNs = static_cast<int64_t>(v * 1e6); }},
    {"junk", 60000, [](Model& m, LineEndpoint&, double v) { m.junkLength = static_cast<std::size_t>(v); }},
    {"lost", 100, [](Model& m, LineEndpoint&, double v) { m.lostCharacters = static_cast<std::size_t>(v); }},
    {"ack-delay", 60000, [](Model& m, LineEndpoint&, double v) { m.ackDelayNs = static_cast<int64_t>(v * 1e6); }},
};

}  // namespace

// Without an argument 16 bytes are sent. They come from the model's random source, and the mask
// keeps its low eight bits, so control characters can occur among them.
std::string Controller::Garbage(const CommandWords& w) {
  std::size_t n = 16;
  if (w.size() > 1) {
    const auto v = ParseNumber(w[1]);
    if (!v || *v < 1 || *v > 4096) return ControlError("usage: garbage [N] (1-4096)");
    n = static_cast<std::size_t>(*v);
  }
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(model_.NextRandom() & 0xFF);
  line_.Inject(bytes, w.nowNs);
  return kControlOk;
}

std::string Controller::Inject(const CommandWords& w) {
  // Decoding comes before the empty test, and RestAfter keeps the blanks as typed, so "\r" or
  // "\x00" can be put on the line.
  const std::string text = Unescape(w.RestAfter(1));
  if (text.empty()) return ControlError("usage: inject TEXT");
  line_.Inject(text, w.nowNs);
  return kControlOk;
}

// One handler serves all the commands in kNumberSettings; the command word itself picks the row. A
// name must therefore be spelled the same here and in the command table, or the loop ends in "no
// number".
std::string Controller::Number(const CommandWords& w) {
  for (const NumberSetting& n : kNumberSettings) {
    if (w[0] != n.command) continue;
    // A missing or extra word gives nullopt, so it meets the same usage error as a number that
    // cannot be read.
    const auto v = w.size() == 2 ? ParseNumber(w[1]) : std::nullopt;
    if (!v || *v < 0 || *v > n.high) return ControlError("usage: " + w[0] + " N");
    n.apply(model_, line_, *v);
    return kControlOk;
  }
  return ControlError("no number " + w[0]);
}

std::string Controller::Trailer(const CommandWords& w) {
  const std::string text = Unescape(w.RestAfter(1));
  if (text.empty()) return ControlError("usage: trailer TEXT|off");
  // "off" stores an empty trailer. Typing nothing is refused above, so the word is the way to
  // remove one.
  model_.trailer = text == "off" ? std::string() : text;
  return kControlOk;
}

std::string Controller::Split(const CommandWords& w) {
  const auto parts = w.size() == 3 ? ParseNumber(w[1]) : std::nullopt;
  const auto pause = w.size() == 3 ? ParseNumber(w[2]) : std::nullopt;
  // PARTS 0 is the special case for every byte, and otherwise at least 2 are needed, since 1 would
  // not divide the reply. "split 4 50" stores 4 parts and a pause of 50000000 ns.
  if (!parts || !pause || (*parts < 2 && *parts != 0) || *parts > 100 || *pause < 0 || *pause > 60000)
    return ControlError("usage: split PARTS PAUSE_MS (PARTS 0: every byte)");
  model_.splitParts = static_cast<int>(*parts);
  model_.splitPauseNs = static_cast<int64_t>(*pause * 1e6);
  return kControlOk;
}

std::string Controller::FaultBytesStyle(const CommandWords& w) {
  // ParseFaultBytes compares exactly, so these words must be in lower case, unlike the reply mode
  // names.
  const auto style = w.size() == 2 ? ParseFaultBytes(w[1]) : std::nullopt;
  if (!style) return ControlError("usage: fault-bytes printable|raw|filled");
  model_.faultBytes = *style;
  return kControlOk;
}

std::string Controller::LockTexts(const CommandWords& w) {
  // Both words are checked here, so below anything other than "long" can only mean "short".
  if (w.size() != 2 || (w[1] != "short" && w[1] != "long")) return ControlError("usage: lock-texts short|long");
  model_.longLockTexts = w[1] == "long";
  return kControlOk;
}

std::string Controller::ParityMismatch(const CommandWords& w) {
  if (w.size() != 2 || (w[1] != "answer" && w[1] != "silent"))
    return ControlError("usage: parity-mismatch answer|silent");
  // Only two words pass the check above, which makes "silent" the remaining case.
  model_.parityMismatch = w[1] == "answer" ? ParityMismatchPolicy::ErrorAnswer : ParityMismatchPolicy::Silent;
  return kControlOk;
}

}  // namespace lk70sim

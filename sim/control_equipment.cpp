// Commands that change the equipment's state: faults, settings, options,
// addresses and how a device answers.
#include <algorithm>

#include "control.h"
#include "equipment_settings.h"
#include "requests.h"

namespace lk70sim {

// Each lookup and word is checked before the single write at the end, so a refused command leaves
// the device as it was. The index from FaultIndex serves both the fault table and d->faults, which
// hold the same faults in the same order.
std::string Controller::Fault(const CommandWords& w) {
  if (w.size() != 4) return ControlError("usage: fault DEV NAME on|off|na");
  Device* d = model_.Find(w[1]);
  if (d == nullptr) return ControlError("no device " + w[1]);
  const int i = d->FaultIndex(w[2]);
  if (i < 0) return ControlError("no fault " + w[2] + " on " + d->name);
  const std::string state = Upper(w[3]);
  Indicator value;
  if (state == "ON" || state == "FLT") {
    // "flt" is taken as another word for on, and "ok" below as another word for off.
    value = Indicator::Fault;
  } else if (state == "OFF" || state == "OK") {
    value = Indicator::Ok;
  } else if (IsNotApplicable(state)) {
    // A zero mask means the reply has no bit to carry this state. For example, "fault S XVA na" is
    // refused (mask 0x00), while "fault S ULA na" is accepted (mask 0x20).
    if (d->FaultTable()[i].notApplicableMask == 0) return ControlError(w[2] + " has no not-applicable bit");
    value = Indicator::NotApplicable;
  } else {
    return ControlError("state must be on, off or na");
  }
  d->faults[static_cast<std::size_t>(i)] = value;
  return kControlOk;
}

std::string Controller::Clear(const CommandWords& w) {
  if (w.size() != 2) return ControlError("usage: clear DEV");
  Device* d = model_.Find(w[1]);
  if (d == nullptr) return ControlError("no device " + w[1]);
  // Not-applicable entries go back to Ok as well as faults. The vector keeps its length, which the
  // fault table's indexes rely on.
  std::fill(d->faults.begin(), d->faults.end(), Indicator::Ok);
  return kControlOk;
}

// "id" is handled before the table because its value is the rest of the line, blanks included. The
// table's settings read the single word w[3].
std::string Controller::Set(const CommandWords& w) {
  if (w.size() < 4) return ControlError("usage: set DEV KEY VALUE");
  Device* d = model_.Find(w[1]);
  if (d == nullptr) return ControlError("no device " + w[1]);
  const std::string& key = w[2];
  if (key == "id") {
    std::string text = w.RestAfter(3);
    // One surrounding pair of quotes is dropped. The size test keeps a lone quote, which is both
    // front and back, as text.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    // This changes more than a label: KModel and LegacySoftware search this text, so a new one can
    // alter how the device enters frequencies and forms its fault characters.
    d->identification = text;
    std::string warn;
    // The text is stored even when it draws the warning; the answer then has two lines, the
    // warning and "ok".
    if (d->kind == DeviceKind::Switch && text.find_first_of("AB-") != std::string::npos)
      warn = "warning: \"A\", \"B\" or \"-\" in the switch unit's text misleads the console's reader\n";
    return warn + kControlOk;
  }
  for (const Setting& s : Settings()) {
    if (key != s.key) continue;
    const bool applies = d->kind == DeviceKind::Switch ? s.forSwitch : s.forUnit;
    if (!applies) return ControlError(key + " does not apply to " + d->name);
    return s.set(*d, w[3]) ? kControlOk : ControlError("bad value " + w[3] + " for " + key);
  }
  return ControlError("no setting " + key);
}

std::string Controller::Address(const CommandWords& w) {
  if (w.size() != 3) return ControlError("usage: address DEV N");
  Device* d = model_.Find(w[1]);
  const auto a = ParseAddress(w[2]);
  if (d == nullptr || !a) return ControlError("usage: address DEV N (0-255)");
  d->address = *a;
  return kControlOk;
}

std::string Controller::Option(const CommandWords& w) {
  if (w.size() != 4) return ControlError("usage: option DEV NAME on|off");
  Device* d = model_.Find(w[1]);
  // Each Device holds both a SwitchState and a TerminalState, so this test on the kind is what
  // keeps options off the switch unit.
  if (d == nullptr || d->kind != DeviceKind::Terminal) return ControlError("no unit " + w[1]);
  for (const OptionFlag& o : OptionFlags()) {
    if (w[2] != o.name) continue;
    const std::string v = Upper(w[3]);
    if (v != "ON" && v != "OFF") return ControlError("on or off");
    // o.flag is a pointer to a member of UnitOptions, so this one line writes whichever option the
    // matching row names.
    d->unit.options.*o.flag = v == "ON";
    return kControlOk;
  }
  return ControlError("no option " + w[2]);
}

std::string Controller::Mode(const CommandWords& w) {
  if (w.size() < 3 || w.size() > 4) return ControlError("usage: mode DEV MODE [COUNT]");
  Device* d = model_.Find(w[1]);
  if (d == nullptr) return ControlError("no device " + w[1]);
  const auto mode = ParseReplyMode(w[2]);
  if (!mode) return ControlError("no mode " + w[2]);
  // Without a COUNT the mode holds until it is changed, which -1 stands for.
  int count = -1;
  if (w.size() == 4) {
    const auto n = ParseNumber(w[3]);
    // The upper limit also keeps the conversion to int in range. A fraction is cut off, so 2.9
    // counts as 2.
    if (!n || *n < 1 || *n > 1e6) return ControlError("count must be a positive number");
    count = static_cast<int>(*n);
  }
  d->mode = *mode;
  // Normal is not counted down, so a count given with it is dropped: "mode A normal 3" stores -1.
  d->modeCount = *mode == ReplyMode::Normal ? -1 : count;
  return kControlOk;
}

}  // namespace lk70sim

#include "control.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "encoding.h"
#include "requests.h"

namespace lk70sim {

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The text after the first n words.
std::string RestAfter(const std::string& line, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n; ++i) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) return {};
    pos = line.find_first_of(" \t", pos);
    if (pos == std::string::npos) return {};
  }
  pos = line.find_first_not_of(" \t", pos);
  return pos == std::string::npos ? std::string() : line.substr(pos);
}

std::string Error(const std::string& text) { return "error: " + text + "\n"; }

bool IsNA(const std::string& v) { return Upper(v) == "NA" || Upper(v) == "N/A"; }

bool SetOptional(std::optional<double>& field, const std::string& v) {
  if (IsNA(v)) {
    field.reset();
    return true;
  }
  const auto n = ParseNumber(v);
  if (!n) return false;
  field = *n;
  return true;
}

bool SetNumber(double& field, const std::string& v) {
  const auto n = ParseNumber(v);
  if (!n) return false;
  field = *n;
  return true;
}

bool SetPosition(char& position, bool& na, const std::string& v) {
  const std::string u = Upper(v);
  if (IsNA(u)) {
    na = true;
    return true;
  }
  if (u != "A" && u != "B") return false;
  na = false;
  position = u[0];
  return true;
}

bool SetSwitchMode(bool& automatic, bool& na, const std::string& v) {
  const std::string u = Upper(v);
  if (IsNA(u)) {
    na = true;
    return true;
  }
  if (u != "AUTO" && u != "MAN") return false;
  na = false;
  automatic = u == "AUTO";
  return true;
}

struct Setting {
  const char* key;
  bool forSwitch;
  bool forUnit;
  bool (*set)(Device&, const std::string&);
};

constexpr std::array<Setting, 25> kSettings = {{
    {"ucf", false, true, [](Device& d, const std::string& v) { return SetOptional(d.unit.ucf, v); }},
    {"dcf", false, true, [](Device& d, const std::string& v) { return SetOptional(d.unit.dcf, v); }},
    {"uca", false, true, [](Device& d, const std::string& v) { return SetOptional(d.unit.uca, v); }},
    {"dca", false, true, [](Device& d, const std::string& v) { return SetOptional(d.unit.dca, v); }},
    {"uct", false, true, [](Device& d, const std::string& v) { return SetOptional(d.unit.uct, v); }},
    {"dct", false, true, [](Device& d, const std::string& v) { return SetOptional(d.unit.dct, v); }},
    {"hpt", false, true, [](Device& d, const std::string& v) { return SetOptional(d.unit.hpt, v); }},
    {"tuv", false, true, [](Device& d, const std::string& v) { return SetOptional(d.unit.tuv, v); }},
    {"tdv", false, true, [](Device& d, const std::string& v) { return SetOptional(d.unit.tdv, v); }},
    {"tiv", false, true, [](Device& d, const std::string& v) { return SetOptional(d.unit.tiv, v); }},
    {"hpv", false, true, [](Device& d, const std::string& v) { return SetOptional(d.unit.hpv, v); }},
    {"rf", false, true,
     [](Device& d, const std::string& v) {
       const std::string u = Upper(v);
       if (u == "ON") d.unit.rf = RfState::On;
       else if (u == "OFF") d.unit.rf = RfState::Off;
       else if (u == "WRM") d.unit.rf = RfState::Warm;
       else if (IsNA(u)) d.unit.rf = RfState::NotApplicable;
       else return false;
       return true;
     }},
    {"sel", false, true,
     [](Device& d, const std::string& v) {
       if (v.size() != 1 || v[0] < '0' || v[0] > '3') return false;
       d.unit.selected = v[0] - '0';
       return true;
     }},
    {"rfj", false, true,
     [](Device& d, const std::string& v) {
       if (v.empty() || v.size() > 3) return false;
       d.unit.rfj = Upper(v);
       return true;
     }},
    {"xva", true, false, [](Device& d, const std::string& v) { return SetNumber(d.sw.xva, v); }},
    {"xvb", true, false, [](Device& d, const std::string& v) { return SetNumber(d.sw.xvb, v); }},
    {"v5", true, false, [](Device& d, const std::string& v) { return SetNumber(d.sw.v5, v); }},
    {"v32", true, false, [](Device& d, const std::string& v) { return SetNumber(d.sw.v32, v); }},
    {"uls", true, false, [](Device& d, const std::string& v) { return SetPosition(d.sw.uplinkSwitch, d.sw.uplinkSwitchNA, v); }},
    {"dls", true, false,
     [](Device& d, const std::string& v) { return SetPosition(d.sw.downlinkSwitch, d.sw.downlinkSwitchNA, v); }},
    {"ulm", true, false, [](Device& d, const std::string& v) { return SetSwitchMode(d.sw.uplinkAuto, d.sw.uplinkModeNA, v); }},
    {"dlm", true, false,
     [](Device& d, const std::string& v) { return SetSwitchMode(d.sw.downlinkAuto, d.sw.downlinkModeNA, v); }},
    {"lock", true, true,
     [](Device& d, const std::string& v) {
       const std::string u = Upper(v);
       if (u != "LK" && u != "EN") return false;
       d.locked = u == "LK";
       return true;
     }},
    {"baud", true, true,
     [](Device& d, const std::string& v) {
       const auto n = ParseNumber(v);
       if (!n || *n < 0 || !IsSupportedSpeed(static_cast<uint32_t>(*n))) return false;
       d.line.speed = static_cast<uint32_t>(*n);
       return true;
     }},
    {"parity", true, true,
     [](Device& d, const std::string& v) {
       const auto p = ParseParity(v);
       if (!p) return false;
       d.line.parity = *p;
       return true;
     }},
}};

struct OptionFlag { const char* name; bool UnitOptions::*flag; };
constexpr std::array<OptionFlag, 7> kOptionFlags = {{
    {"rfj", &UnitOptions::rfj}, {"rsw", &UnitOptions::rsw}, {"lfe", &UnitOptions::lfe}, {"lpe", &UnitOptions::lpe},
    {"xfe", &UnitOptions::xfe}, {"clna", &UnitOptions::clna}, {"hpa", &UnitOptions::hpa},
}};

std::string IndicatorText(Indicator i) {
  return i == Indicator::Fault ? "FLT" : i == Indicator::NotApplicable ? "N/A" : "OK";
}

std::string Optional(const std::optional<double>& v, int decimals) {
  return v ? FixedNumber(*v, decimals) : std::string("N/A");
}

}  // namespace

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < text.size()) {
      const std::string hex = text.substr(i + 1, 2);
      char* end = nullptr;
      const long v = std::strtol(hex.c_str(), &end, 16);
      if (end == hex.c_str() + hex.size() && hex.size() == 2) {
        out += static_cast<char>(v);
        i += 2;
      } else {
        out += "\\x";
      }
    } else {
      out += c;
    }
  }
  return out;
}

std::string Escape(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

const char* Controller::HelpText() {
  return R"(Control commands (devices: S switch unit, A, B units; T the single terminal):
  help                          this text
  show                          state of every device
  frames [N]                    the last N frames received (default 10)
  fault DEV NAME on|off|na      set a fault indicator (switch: XVA XVB P05 P32 ULA ULB ULS
                                DLA DLB DLS; unit: RST UL DL PS5 P12 HPA LNA ULD UTM DLD DTM
                                ILD ITM); "na" only where the indicator has a not-applicable bit
  clear DEV                     every fault indicator of DEV back to OK
  set DEV KEY VALUE             change the equipment: unit keys ucf dcf uca dca (MHz, dB)
                                uct dct hpt (C) tuv tdv tiv hpv (V) rf (ON OFF WRM NA)
                                sel (0-3) rfj; switch keys xva xvb v5 v32 (V) uls dls (A B NA)
                                ulm dlm (AUTO MAN NA); both: lock (LK EN) baud (300..19200)
                                parity (EV OD NO); values of readings may be "na"
  set DEV id TEXT               identification text (the rest of the line)
  address DEV N                 device address 0-255
  option DEV NAME on|off        unit option fitted or absent: rfj rsw lfe lpe xfe clna hpa
  mode DEV MODE [COUNT]         how DEV answers: normal silent question garbage split
                                overlong noend late junk; COUNT replies, or until changed
  garbage [N]                   put N random bytes on the line now (default 16)
  inject TEXT                   put TEXT on the line now (\r \n \t \\ \xNN escapes)
  turnaround MS                 delay before a reply starts
  split PARTS PAUSE_MS          how "split" replies are cut (PARTS 0: at every byte)
  late MS                       when the end mark of a "late" reply arrives after the request
                                (default 1977, the console's time-out at 9600 baud)
  junk N                        length of the junk burst of a "junk" reply (default 300)
  fault-bytes printable|raw|filled
                                how fault characters are formed: printable (default), raw
                                (only the set bits, NUL when all is well) or filled (set bits
                                plus 0x08: CR, LF for two faults at once), as on a 7-bit line
  lock-texts short|long         LM_ answers LK/EN (default) or LOCKED/ENABLED
  overlong N                    length of "overlong" replies
  parity-mismatch answer|silent what a device does with a request read with parity errors
  drift on|off                  readings wander (demo)
  flaky on|off                  faults come and go (demo)
  log PATH|off                  log every received frame with a timestamp
  hangup                        the console sees its line hang up (the pseudo-terminal is
                                closed and at once replaced under the same link; on a
                                device: DTR dropped for half a second)
  unplug                        the line vanishes as an unplugged adapter does (the
                                pseudo-terminal is closed and the link removed)
  replug                        the line comes back under the same link
  quit                          end the simulator
)";
}

std::string Controller::Describe() const {
  std::ostringstream out;
  for (const Device& d : model_.devices()) {
    out << d.name << " addr " << d.address << " line " << LineText(d.line) << " id \"" << d.identification << "\""
        << (d.locked ? " LOCKED" : "") << " mode " << ReplyModeName(d.mode);
    if (d.modeCount > 0) out << "(" << d.modeCount << ")";
    out << "\n  ";
    if (d.kind == DeviceKind::Switch) {
      const SwitchState& s = d.sw;
      out << "ULS " << (s.uplinkSwitchNA ? "N/A" : std::string(1, s.uplinkSwitch)) << " ULM "
          << (s.uplinkModeNA ? "N/A" : s.uplinkAuto ? "AUTO" : "MAN") << " DLS "
          << (s.downlinkSwitchNA ? "N/A" : std::string(1, s.downlinkSwitch)) << " DLM "
          << (s.downlinkModeNA ? "N/A" : s.downlinkAuto ? "AUTO" : "MAN") << " XVA " << FixedNumber(s.xva, 1)
          << " XVB " << FixedNumber(s.xvb, 1) << " 5V " << FixedNumber(s.v5, 1) << " 32V "
          << FixedNumber(s.v32, 1);
    } else {
      const TerminalState& u = d.unit;
      out << "UCF " << Optional(u.ucf, 3) << " DCF " << Optional(u.dcf, 3) << " UCA " << Optional(u.uca, 1) << " DCA "
          << Optional(u.dca, 1) << " RF " << RfText(u.rf) << " SEL " << u.selected << " UCT " << Optional(u.uct, 0)
          << " DCT " << Optional(u.dct, 0) << " HPT " << Optional(u.hpt, 0) << " TUV " << Optional(u.tuv, 1)
          << " TDV " << Optional(u.tdv, 1) << " TIV " << Optional(u.tiv, 1) << " HPV "
          << (u.options.hpa ? Optional(u.hpv, 1) : "absent");
      out << "\n  pre-selects";
      for (int k = 0; k < 3; ++k) {
        const Preselect& p = u.preselects[static_cast<std::size_t>(k)];
        out << " " << k + 1 << ":";
        if (p.stored) {
          out << FixedNumber(p.ucf, 3) << "/" << FixedNumber(p.dcf, 3) << "/" << FixedNumber(p.uca, 1)
              << "/" << FixedNumber(p.dca, 1);
        } else {
          out << "none";
        }
      }
      out << "\n  options";
      for (const OptionFlag& o : kOptionFlags) out << " " << o.name << (u.options.*o.flag ? "" : "(absent)");
    }
    out << "\n  faults";
    const FaultBit* table = d.FaultTable();
    for (int i = 0; i < d.FaultCount(); ++i) {
      out << " " << table[i].name << "=" << IndicatorText(d.faults[static_cast<std::size_t>(i)]);
    }
    out << "\n";
  }
  return out.str();
}

std::string Controller::Fault(const std::vector<std::string>& w) {
  if (w.size() != 4) return Error("usage: fault DEV NAME on|off|na");
  Device* d = model_.Find(w[1]);
  if (d == nullptr) return Error("no device " + w[1]);
  const int i = d->FaultIndex(w[2]);
  if (i < 0) return Error("no fault " + w[2] + " on " + d->name);
  const std::string state = Upper(w[3]);
  Indicator value;
  if (state == "ON" || state == "FLT") {
    value = Indicator::Fault;
  } else if (state == "OFF" || state == "OK") {
    value = Indicator::Ok;
  } else if (IsNA(state)) {
    if (d->FaultTable()[i].notApplicableMask == 0) return Error(w[2] + " has no not-applicable bit");
    value = Indicator::NotApplicable;
  } else {
    return Error("state must be on, off or na");
  }
  d->faults[static_cast<std::size_t>(i)] = value;
  return "ok\n";
}

std::string Controller::Set(const std::vector<std::string>& w, const std::string& rest) {
  if (w.size() < 4) return Error("usage: set DEV KEY VALUE");
  Device* d = model_.Find(w[1]);
  if (d == nullptr) return Error("no device " + w[1]);
  const std::string key = w[2];
  if (key == "id") {
    std::string text = rest;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    d->identification = text;
    std::string warn;
    if (d->kind == DeviceKind::Switch && text.find_first_of("AB-") != std::string::npos)
      warn = "warning: \"A\", \"B\" or \"-\" in the switch unit's text misleads the console's reader\n";
    return warn + "ok\n";
  }
  for (const Setting& s : kSettings) {
    if (key != s.key) continue;
    const bool applies = d->kind == DeviceKind::Switch ? s.forSwitch : s.forUnit;
    if (!applies) return Error(key + " does not apply to " + d->name);
    return s.set(*d, w[3]) ? "ok\n" : Error("bad value " + w[3] + " for " + key);
  }
  return Error("no setting " + key);
}

std::string Controller::Option(const std::vector<std::string>& w) {
  if (w.size() != 4) return Error("usage: option DEV NAME on|off");
  Device* d = model_.Find(w[1]);
  if (d == nullptr || d->kind != DeviceKind::Terminal) return Error("no unit " + w[1]);
  for (const OptionFlag& o : kOptionFlags) {
    if (w[2] != o.name) continue;
    const std::string v = Upper(w[3]);
    if (v != "ON" && v != "OFF") return Error("on or off");
    d->unit.options.*o.flag = v == "ON";
    return "ok\n";
  }
  return Error("no option " + w[2]);
}

std::string Controller::Mode(const std::vector<std::string>& w) {
  if (w.size() < 3 || w.size() > 4) return Error("usage: mode DEV MODE [COUNT]");
  Device* d = model_.Find(w[1]);
  if (d == nullptr) return Error("no device " + w[1]);
  const auto mode = ParseReplyMode(w[2]);
  if (!mode) return Error("no mode " + w[2]);
  int count = -1;
  if (w.size() == 4) {
    const auto n = ParseNumber(w[3]);
    if (!n || *n < 1 || *n > 1e6) return Error("count must be a positive number");
    count = static_cast<int>(*n);
  }
  d->mode = *mode;
  d->modeCount = *mode == ReplyMode::Normal ? -1 : count;
  return "ok\n";
}

std::string Controller::Frames(const std::vector<std::string>& w) const {
  std::size_t n = 10;
  if (w.size() > 1) {
    const auto v = ParseNumber(w[1]);
    if (v && *v >= 0) n = static_cast<std::size_t>(*v);
  }
  const auto& frames = line_.frames();
  std::ostringstream out;
  for (std::size_t i = frames.size() > n ? frames.size() - n : 0; i < frames.size(); ++i) {
    const FrameRecord& f = frames[i];
    out << FixedNumber(static_cast<double>(f.atNs) / 1e9, 3) << " " << Escape(f.frame) << " -> "
        << (f.device.empty() ? "-" : f.device) << ": " << f.outcome << "\n";
  }
  return out.str();
}

std::string Controller::Execute(const std::string& commandLine, int64_t nowNs) {
  const std::vector<std::string> w = Words(commandLine);
  if (w.empty() || w[0][0] == '#') return "";
  const std::string& cmd = w[0];
  auto onOff = [&](bool& flag) -> std::string {
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return Error("usage: " + cmd + " on|off");
    flag = w[1] == "on";
    nextTickNs_ = nowNs + 1'000'000'000;
    return "ok\n";
  };
  if (cmd == "help") return HelpText();
  if (cmd == "show") return Describe();
  if (cmd == "frames") return Frames(w);
  if (cmd == "fault") return Fault(w);
  if (cmd == "clear") {
    if (w.size() != 2) return Error("usage: clear DEV");
    Device* d = model_.Find(w[1]);
    if (d == nullptr) return Error("no device " + w[1]);
    std::fill(d->faults.begin(), d->faults.end(), Indicator::Ok);
    return "ok\n";
  }
  if (cmd == "set") return Set(w, RestAfter(commandLine, 3));
  if (cmd == "address") {
    if (w.size() != 3) return Error("usage: address DEV N");
    Device* d = model_.Find(w[1]);
    const auto a = ParseAddress(w[2]);
    if (d == nullptr || !a) return Error("usage: address DEV N (0-255)");
    d->address = *a;
    return "ok\n";
  }
  if (cmd == "option") return Option(w);
  if (cmd == "mode") return Mode(w);
  if (cmd == "garbage") {
    std::size_t n = 16;
    if (w.size() > 1) {
      const auto v = ParseNumber(w[1]);
      if (!v || *v < 1 || *v > 4096) return Error("usage: garbage [N] (1-4096)");
      n = static_cast<std::size_t>(*v);
    }
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(model_.NextRandom() & 0xFF);
    line_.Inject(bytes, nowNs);
    return "ok\n";
  }
  if (cmd == "inject") {
    const std::string text = Unescape(RestAfter(commandLine, 1));
    if (text.empty()) return Error("usage: inject TEXT");
    line_.Inject(text, nowNs);
    return "ok\n";
  }
  if (cmd == "turnaround" || cmd == "overlong") {
    const auto v = w.size() == 2 ? ParseNumber(w[1]) : std::nullopt;
    if (!v || *v < 0 || *v > 100000) return Error("usage: " + cmd + " N");
    if (cmd == "turnaround") line_.turnaroundNs = static_cast<int64_t>(*v * 1e6);
    else model_.overlongLength = static_cast<std::size_t>(*v);
    return "ok\n";
  }
  if (cmd == "split") {
    const auto parts = w.size() == 3 ? ParseNumber(w[1]) : std::nullopt;
    const auto pause = w.size() == 3 ? ParseNumber(w[2]) : std::nullopt;
    if (!parts || !pause || (*parts < 2 && *parts != 0) || *parts > 100 || *pause < 0 || *pause > 60000)
      return Error("usage: split PARTS PAUSE_MS (PARTS 0: every byte)");
    model_.splitParts = static_cast<int>(*parts);
    model_.splitPauseNs = static_cast<int64_t>(*pause * 1e6);
    return "ok\n";
  }
  if (cmd == "fault-bytes") {
    const auto style = w.size() == 2 ? ParseFaultBytes(w[1]) : std::nullopt;
    if (!style) return Error("usage: fault-bytes printable|raw|filled");
    model_.faultBytes = *style;
    return "ok\n";
  }
  if (cmd == "lock-texts") {
    if (w.size() != 2 || (w[1] != "short" && w[1] != "long")) return Error("usage: lock-texts short|long");
    model_.longLockTexts = w[1] == "long";
    return "ok\n";
  }
  if (cmd == "late" || cmd == "junk") {
    const auto v = w.size() == 2 ? ParseNumber(w[1]) : std::nullopt;
    if (!v || *v < 0 || *v > 60000) return Error("usage: " + cmd + " N");
    if (cmd == "late") model_.lateNs = static_cast<int64_t>(*v * 1e6);
    else model_.junkLength = static_cast<std::size_t>(*v);
    return "ok\n";
  }
  if (cmd == "parity-mismatch") {
    if (w.size() != 2 || (w[1] != "answer" && w[1] != "silent")) return Error("usage: parity-mismatch answer|silent");
    model_.parityMismatch = w[1] == "answer" ? ParityMismatchPolicy::ErrorAnswer : ParityMismatchPolicy::Silent;
    return "ok\n";
  }
  if (cmd == "drift") return onOff(drift);
  if (cmd == "flaky") return onOff(flaky);
  if (cmd == "log") {
    if (w.size() != 2) return Error("usage: log PATH|off");
    if (!setLog) return Error("no log here");
    const std::string err = setLog(w[1] == "off" ? std::string() : RestAfter(commandLine, 1));
    return err.empty() ? "ok\n" : Error(err);
  }
  if (cmd == "hangup" || cmd == "unplug" || cmd == "replug") {
    if (w.size() != 1) return Error("usage: " + cmd);
    if (!portAction) return Error("no line here");
    const std::string err = portAction(cmd);
    return err.empty() ? "ok\n" : Error(err);
  }
  if (cmd == "quit" || cmd == "exit") {
    quitRequested = true;
    return "bye\n";
  }
  return Error("unknown command " + cmd + " (try help)");
}

void Controller::Tick(int64_t nowNs) {
  if (nowNs < nextTickNs_) return;
  nextTickNs_ = nowNs + 1'000'000'000;
  if (drift) Drift();
  if (flaky) Flaky(nowNs);
}

void Controller::Drift() {
  // A small random step, pulled back towards the nominal value.
  auto wander = [&](double& v, double nominal, double step) {
    const double r = static_cast<double>(model_.NextRandom() % 2001) / 1000.0 - 1.0;
    v += r * step - (v - nominal) * 0.1;
  };
  auto wanderOpt = [&](std::optional<double>& v, double nominal, double step) {
    if (v) wander(*v, nominal, step);
  };
  for (Device& d : model_.devices()) {
    if (d.kind == DeviceKind::Switch) {
      wander(d.sw.xva, 13.8, 0.1);
      wander(d.sw.xvb, 13.8, 0.1);
      wander(d.sw.v5, 5.1, 0.05);
      wander(d.sw.v32, 28.0, 0.3);
    } else {
      wanderOpt(d.unit.uct, 38, 1.0);
      wanderOpt(d.unit.dct, 36, 1.0);
      wanderOpt(d.unit.hpt, 45, 1.5);
      wanderOpt(d.unit.tuv, 10.0, 0.1);
      wanderOpt(d.unit.tdv, 10.0, 0.1);
      wanderOpt(d.unit.tiv, 10.0, 0.1);
      wanderOpt(d.unit.hpv, 12.0, 0.1);
    }
  }
}

void Controller::Flaky(int64_t nowNs) {
  for (auto it = flakyFaults_.begin(); it != flakyFaults_.end();) {
    if (nowNs >= it->clearAtNs) {
      if (Device* d = model_.Find(it->device)) d->faults[static_cast<std::size_t>(it->index)] = Indicator::Ok;
      it = flakyFaults_.erase(it);
    } else {
      ++it;
    }
  }
  if (nowNs < nextFlakyNs_ || flakyFaults_.size() >= 2) return;
  nextFlakyNs_ = nowNs + (4 + model_.NextRandom() % 7) * 1'000'000'000LL;
  Device& d = model_.devices()[model_.NextRandom() % model_.devices().size()];
  const int index = static_cast<int>(model_.NextRandom() % static_cast<uint32_t>(d.FaultCount()));
  if (d.faults[static_cast<std::size_t>(index)] != Indicator::Ok) return;
  d.faults[static_cast<std::size_t>(index)] = Indicator::Fault;
  flakyFaults_.push_back({d.name, index, nowNs + (3 + model_.NextRandom() % 8) * 1'000'000'000LL});
}

}  // namespace lk70sim

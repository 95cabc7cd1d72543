// Requests of an MXU-740 terminal (unit A, unit B or the single terminal).
#include <array>
#include <cmath>

#include "encoding.h"
#include "requests.h"

namespace lk70sim {

namespace {

// The limits are inclusive, and a value outside them is refused, not clamped.
constexpr double kUpLowMHz = 5845.0, kUpHighMHz = 6425.0;
constexpr double kDownLowMHz = 3620.0, kDownHighMHz = 4200.0;
constexpr double kAttenuationMaxDb = 25.0;

// Three decimals show a 0.125 MHz step in full. K models answer with one, so their text can be
// coarser than the value stored.
int FrequencyDecimals(const Device& d) { return d.KModel() ? 1 : 3; }

std::string FrequencyText(const Device& d, std::optional<double> mhz) {
  return mhz ? FixedNumber(*mhz, FrequencyDecimals(d)) : std::string("N/A");
}
std::string AttenuationText(std::optional<double> db) { return db ? FixedNumber(*db, 1) : std::string("N/A"); }

char RfDigit(RfState rf) {
  switch (rf) {
    case RfState::Off: return '0';
    case RfState::Warm: return '2';
    case RfState::On: return '4';
    case RfState::NotApplicable: return '8';
  }
  return '0';
}

// Selections 0 to 3 become '0', '2', '4' and '8', so pre-select 3 is sent as '8'. A number outside
// that range reads as no selection.
char SelectDigit(int selected) {
  static const char kDigits[] = {'0', '2', '4', '8'};
  return selected >= 0 && selected <= 3 ? kDigits[selected] : '0';
}

// Fourteen characters: two frequencies of four, two attenuations of two, then one digit each for
// RF and the selection. With RF on and pre-select 2 in force the reply ends in "44".
Answer OperatingStatus(Model&, Device& d, const Request&) {
  const TerminalState& u = d.unit;
  return Value(Hex(FrequencyCode(u.ucf, kUpBaseMHz), 4) + Hex(FrequencyCode(u.dcf, kDownBaseMHz), 4) +
               Hex(TenthsByte(u.uca), 2) + Hex(TenthsByte(u.dca), 2) + RfDigit(u.rf) + SelectDigit(u.selected));
}

Answer MaintenanceStatus(Model&, Device& d, const Request&) {
  const TerminalState& u = d.unit;
  std::string out = Hex(TemperatureByte(u.uct), 2) + Hex(TemperatureByte(u.dct), 2) + Hex(TemperatureByte(u.hpt), 2) +
                    Hex(VoltageByte(u.tuv, 48), 2) + Hex(VoltageByte(u.tdv, 48), 2) + Hex(VoltageByte(u.tiv, 48), 2);
  // Without a high-power amplifier the reply ends after the twelfth character.
  if (u.options.hpa) out += Hex(VoltageByte(u.hpv, 69), 2);
  return Value(out);
}

Answer FaultStatus(Model& model, Device& d, const Request&) { return Value(FaultStatusPayload(d, model.faultBytes)); }

Answer OwnAddress(Model& model, Device& d, const Request& request) {
  if (request.argument.empty()) return Value(std::to_string(d.address));
  const auto address = ParseAddress(request.argument);
  if (!address) return Invalid();
  for (const Device& other : model.devices()) {
    if (&other != &d && other.address == *address) return Invalid();
  }
  // The new address is answered at once but set by the returned function, so the device keeps its
  // old address until that runs. The name is copied because the function finds the device through
  // the model again.
  const std::string name = d.name;
  const int a = *address;
  return Answer{std::to_string(a), [name, a](Model& m) {
                  if (Device* dev = m.Find(name)) dev->address = a;
                }};
}

// A frequency command: the value in force is the nearest 0.125 MHz step.
Answer Frequency(Device& d, std::optional<double>& value, double low, double high, const Request& request,
                 bool switchesRfOff) {
  if (!request.argument.empty()) {
    const auto v = ParseNumber(request.argument);
    // An empty value means the terminal has no such frequency: a query then answers "N/A" and a
    // command is refused.
    if (!v || !value || *v < low || *v > high) return Invalid();
    // 6000.1 becomes 6000.125. The band limits are themselves multiples of 0.125, so rounding
    // cannot push an accepted value out of the band. The comparisons below use the rounded value:
    // with 6000.125 in force, a command for 6000.13 changes nothing and leaves the carrier on.
    const double stepped = FrequencyStep(*v);
    // Retuning the up-converter takes the carrier off the air.
    if (switchesRfOff && stepped != *value && d.unit.rf != RfState::NotApplicable) d.unit.rf = RfState::Off;
    // A new value no longer matches the pre-select that was in force, so the selection is dropped.
    // This must come before the assignment, which overwrites the old value.
    if (stepped != *value) d.unit.selected = 0;
    value = stepped;
  }
  return Value(FrequencyText(d, value));
}

Answer Attenuation(Device& d, std::optional<double>& value, const Request& request) {
  if (!request.argument.empty()) {
    const auto v = ParseNumber(request.argument);
    // The limit is tested before rounding, so 25.04 is refused although it would round to 25.0.
    if (!v || !value || *v < 0 || *v > kAttenuationMaxDb) return Invalid();
    // Kept in steps of 0.1 dB: 12.34 becomes 12.3.
    const double tenths = std::round(*v * 10.0) / 10.0;
    if (tenths != *value) d.unit.selected = 0;
    value = tenths;
  }
  return Value(AttenuationText(value));
}

Answer UpFrequency(Model&, Device& d, const Request& r) { return Frequency(d, d.unit.ucf, kUpLowMHz, kUpHighMHz, r, true); }
Answer DownFrequency(Model&, Device& d, const Request& r) {
  return Frequency(d, d.unit.dcf, kDownLowMHz, kDownHighMHz, r, false);
}
Answer UpAttenuation(Model&, Device& d, const Request& r) { return Attenuation(d, d.unit.uca, r); }
Answer DownAttenuation(Model&, Device& d, const Request& r) { return Attenuation(d, d.unit.dca, r); }

Answer Rf(Model&, Device& d, const Request& r) {
  if (!r.argument.empty()) {
    // Only the command is refused; a query still reports the state through RfText.
    if (d.unit.rf == RfState::NotApplicable) return Invalid();
    const std::string arg = Upper(r.argument);
    if (arg == "ON") {
      d.unit.rf = RfState::On;
    } else if (arg == "OFF") {
      d.unit.rf = RfState::Off;
    } else if (arg == "WRM" || arg == "WARM") {
      d.unit.rf = RfState::Warm;
    } else {
      return Invalid();
    }
  }
  return Value(RfText(d.unit.rf));
}

// With nothing stored the listing is "None", a carriage return, " 2 None", a carriage return, " 3
// None". Section 1 carries no number of its own.
std::string PreselectListing(const Device& d) {
  // Section k > 1 begins with " k"; each label is followed by one
  // separator and its value, and no value holds a blank, so " 2" and " 3"
  // occur nowhere else. Lines end in a bare carriage return, which keeps
  // three full pre-selects at a three-digit address within 149 characters;
  // a console that decodes only the first 147 loses just the closing line
  // feed and "]".
  std::string out;
  for (int k = 0; k < 3; ++k) {
    const Preselect& p = d.unit.preselects[static_cast<std::size_t>(k)];
    if (k > 0) out += " " + std::to_string(k + 1) + " ";
    if (!p.stored) {
      out += "None";
    } else {
      out += "UCF:" + FixedNumber(p.ucf, FrequencyDecimals(d)) + "\rDCF:" + FixedNumber(p.dcf, FrequencyDecimals(d)) +
             "\rUCA:" + CompactNumber(p.uca, 1) + "\rDCA:" + CompactNumber(p.dca, 1);
    }
    if (k < 2) out += "\r";
  }
  return out;
}

// Accepts exactly one character from 1 to 3, so "01" and "4" are refused. Callers subtract one to
// index the three pre-selects and rely on this range.
std::optional<int> ProgramNumber(const std::string& argument) {
  if (argument.size() == 1 && argument[0] >= '1' && argument[0] <= '3') return argument[0] - '0';
  return std::nullopt;
}

// "SEL_" lists the pre-selects; "SEL_n" puts pre-select n in force.
Answer Select(Model&, Device& d, const Request& r) {
  if (r.argument.empty()) return Value(PreselectListing(d));
  TerminalState& u = d.unit;
  const std::string arg = Upper(r.argument);
  // Dropping the selection leaves the frequencies, attenuations and carrier as they are.
  if (arg == "0" || arg == "NONE" || arg == "N") {
    u.selected = 0;
    return Value("NONE");
  }
  const auto k = ProgramNumber(arg);
  if (!k) return Invalid();
  const Preselect& p = u.preselects[static_cast<std::size_t>(*k - 1)];
  // A pre-select replaces four values together, so a terminal lacking one of them cannot take it.
  // The tests come before the first write, so a refused command changes nothing.
  if (!p.stored || !u.ucf || !u.dcf || !u.uca || !u.dca) return Invalid();
  // Compared before ucf is overwritten. As in Frequency, only a real change of the up frequency
  // turns the carrier off; a pre-select with the same one keeps it on.
  if (p.ucf != *u.ucf && u.rf != RfState::NotApplicable) u.rf = RfState::Off;
  u.ucf = p.ucf;
  u.dcf = p.dcf;
  u.uca = p.uca;
  u.dca = p.dca;
  u.selected = *k;
  return Value(std::to_string(*k));
}

// "PGM_" tells which pre-selects hold a program; "PGM_n" stores the values
// in force as pre-select n.
Answer Program(Model&, Device& d, const Request& r) {
  TerminalState& u = d.unit;
  // With only the first pre-select stored the answer is "1:USED 2:NONE 3:NONE".
  if (r.argument.empty()) {
    std::string out;
    for (int k = 0; k < 3; ++k) {
      if (k > 0) out += ' ';
      out += std::to_string(k + 1) + ":" + (u.preselects[static_cast<std::size_t>(k)].stored ? "USED" : "NONE");
    }
    return Value(out);
  }
  const auto k = ProgramNumber(r.argument);
  if (!k || !u.ucf || !u.dcf || !u.uca || !u.dca) return Invalid();
  // A program already stored under this number is replaced. The values in force now equal it, so
  // it also becomes the selection.
  u.preselects[static_cast<std::size_t>(*k - 1)] = Preselect{true, *u.ucf, *u.dcf, *u.uca, *u.dca};
  u.selected = *k;
  return Value(std::to_string(*k));
}

// The table lets this run without an argument; ProgramNumber then finds no digit and the answer is
// invalid.
Answer ClearProgram(Model&, Device& d, const Request& r) {
  const auto k = ProgramNumber(r.argument);
  if (!k) return Invalid();
  // Only the flag is cleared. The old numbers remain in the entry, but Select and the listing go
  // by the flag.
  d.unit.preselects[static_cast<std::size_t>(*k - 1)].stored = false;
  // The values in force stay; they just no longer count as a pre-select.
  if (d.unit.selected == *k) d.unit.selected = 0;
  return Value(std::to_string(*k));
}

// The option is tested first, so even a query answers that it is absent. An unknown word leaves
// the flag unchanged.
Answer OnOff(bool fitted, bool& on, const Request& r) {
  if (!fitted) return Absent();
  if (!r.argument.empty()) {
    const std::string arg = Upper(r.argument);
    if (arg == "ON") {
      on = true;
    } else if (arg == "OFF") {
      on = false;
    } else {
      return Invalid();
    }
  }
  return Value(on ? "ON" : "OFF");
}

Answer Rfj(Model&, Device& d, const Request& r) {
  if (!d.unit.options.rfj) return Absent();
  if (!r.argument.empty()) {
    // Used here for its 0 to 255 check, not for an address. The number is stored as text because
    // the reply is that text.
    const auto v = ParseAddress(r.argument);
    if (!v) return Invalid();
    d.unit.rfj = std::to_string(*v);
  }
  return Value(d.unit.rfj);
}

Answer Rsw(Model&, Device& d, const Request& r) {
  if (!d.unit.options.rsw) return Absent();
  if (!r.argument.empty()) {
    const std::string arg = Upper(r.argument);
    if (arg == "DEP") {
      d.unit.rswDependent = true;
    } else if (arg == "INDEP") {
      d.unit.rswDependent = false;
    } else {
      return Invalid();
    }
  }
  return Value(d.unit.rswDependent ? "DEP" : "INDEP");
}

Answer Lfe(Model&, Device& d, const Request& r) { return OnOff(d.unit.options.lfe, d.unit.lfeOn, r); }
// The LPE option works through the LFE option.
Answer Lpe(Model&, Device& d, const Request& r) {
  return OnOff(d.unit.options.lfe && d.unit.options.lpe, d.unit.lpeOn, r);
}
Answer Xfe(Model&, Device& d, const Request& r) { return OnOff(d.unit.options.xfe, d.unit.xfeOn, r); }

Answer CalibrateLna(Model&, Device& d, const Request&) {
  if (!d.unit.options.clna) return Absent();
  // Nothing is measured; the model only counts the requests, and an argument is ignored.
  ++d.unit.lnaCalibrations;
  return Value("OK");
}

// The three status requests stay usable while the terminal is locked. CPGM and CLNA are marked to
// act without an argument, so for them an empty argument is not a query.
constexpr std::array<RequestHandler, 18> kUnit = {{
    {"PACOS", false, false, OperatingStatus},
    {"PACMS", false, false, MaintenanceStatus},
    {"PACFS", false, false, FaultStatus},
    {"AS", true, false, OwnAddress},
    {"UCF", true, false, UpFrequency},
    {"DCF", true, false, DownFrequency},
    {"UCA", true, false, UpAttenuation},
    {"DCA", true, false, DownAttenuation},
    {"RF", true, false, Rf},
    {"SEL", true, false, Select},
    {"PGM", true, false, Program},
    {"CPGM", true, true, ClearProgram},
    {"RFJ", true, false, Rfj},
    {"RSW", true, false, Rsw},
    {"LFE", true, false, Lfe},
    {"LPE", true, false, Lpe},
    {"XFE", true, false, Xfe},
    {"CLNA", true, true, CalibrateLna},
}};

}  // namespace

std::span<const RequestHandler> UnitRequests() { return kUnit; }

}  // namespace lk70sim

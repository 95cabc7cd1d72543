/*
 * Holds the two tables that give access to a device's settings and unit options by name. An entry
 * of kSettings pairs a key with the kinds of device it fits and a function that parses the text
 * and stores the result in a Device. The setters check the text before they store anything, so a
 * refused value returns false and leaves the device as it was. They do not look at the kind of
 * device, so testing forSwitch and forUnit is up to the caller.
 */
#include "equipment_settings.h"

#include <array>

#include "requests.h"

namespace lk70sim {

namespace {

// An empty optional is how a reading is marked not applicable, so NA has to be tested before the
// text is parsed as a number.
bool SetOptional(std::optional<double>& field, const std::string& v) {
  if (IsNotApplicable(v)) {
    field.reset();
    return true;
  }
  const auto n = ParseNumber(v);
  if (!n) return false;
  field = *n;
  return true;
}

// For readings held as a plain double, which has no way to say not applicable.
bool SetNumber(double& field, const std::string& v) {
  const auto n = ParseNumber(v);
  if (!n) return false;
  field = *n;
  return true;
}

// NA sets only the flag and leaves position at its last value, so a reader must look at na first.
// A real position clears the flag again: "b" gives na false and position 'B'.
bool SetPosition(char& position, bool& na, const std::string& v) {
  const std::string u = Upper(v);
  if (IsNotApplicable(u)) {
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
  if (IsNotApplicable(u)) {
    na = true;
    return true;
  }
  // The two accepted words are checked here, so in the assignment below anything other than AUTO
  // can only be MAN.
  if (u != "AUTO" && u != "MAN") return false;
  na = false;
  automatic = u == "AUTO";
  return true;
}

// The order of the fields is key, forSwitch, forUnit, set. The lambdas capture nothing, which lets
// them convert to the plain function pointer in Setting. The array size is written out: an entry
// too many does not compile, but one too few leaves a last entry with a null key and a null
// function, so change the 25 together with the list.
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
       else if (IsNotApplicable(u)) d.unit.rf = RfState::NotApplicable;
       else return false;
       return true;
     }},
    {"sel", false, true,
     [](Device& d, const std::string& v) {
       // Exactly one digit from 0 to 3; subtracting '0' turns the character into its number, so
       // "2" stores 2.
       if (v.size() != 1 || v[0] < '0' || v[0] > '3') return false;
       d.unit.selected = v[0] - '0';
       return true;
     }},
    {"rfj", false, true,
     [](Device& d, const std::string& v) {
       // One to three characters, stored in upper case; which characters they are is not checked.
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
       // The test for a negative number has to come before the cast, because converting a negative
       // double to an unsigned type is undefined.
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

// Each name leads to a bool member of UnitOptions, reached as options.*flag. The "rfj" here is
// that bool, apart from the text which the "rfj" entry of kSettings stores.
constexpr std::array<OptionFlag, 7> kOptionFlags = {{
    {"rfj", &UnitOptions::rfj}, {"rsw", &UnitOptions::rsw}, {"lfe", &UnitOptions::lfe}, {"lpe", &UnitOptions::lpe},
    {"xfe", &UnitOptions::xfe}, {"clna", &UnitOptions::clna}, {"hpa", &UnitOptions::hpa},
}};

}  // namespace

bool IsNotApplicable(const std::string& value) { return Upper(value) == "NA" || Upper(value) == "N/A"; }

// The span points into a table that lives as long as the program, so it can be kept, and it
// carries the size, so callers need no count of their own.
std::span<const Setting> Settings() { return kSettings; }
std::span<const OptionFlag> OptionFlags() { return kOptionFlags; }

}  // namespace lk70sim

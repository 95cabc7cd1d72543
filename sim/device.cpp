/*
 * Holds the tables that tell the two kinds of device apart, the searches over them, and the
 * functions that build a device in its starting state. The device's kind picks the fault table,
 * and a fault's row number there is also its index in Device::faults, so table, count and vector
 * must stay in step. Names typed by the user are turned into enum values or indexes by a scan of
 * the same tables that give the names back.
 */
#include "device.h"

#include <cctype>

namespace lk70sim {

// Several faults share one character, each with bits of its own. With ULA at fault (0x02) and ULB
// not applicable (0x40), character 2 carries 0x42. Where a not-applicable bit exists, it is the
// fault bit shifted left by four.
const std::array<FaultBit, kSwitchFaultCount> kSwitchFaultBits = {{
    {"XVA", 1, 0x01, 0x00},
    {"XVB", 1, 0x02, 0x00},
    {"P05", 1, 0x04, 0x00},
    {"P32", 2, 0x01, 0x00},
    {"ULA", 2, 0x02, 0x20},
    {"ULB", 2, 0x04, 0x40},
    {"ULS", 3, 0x01, 0x10},
    {"DLA", 3, 0x02, 0x20},
    {"DLB", 3, 0x04, 0x40},
    {"DLS", 4, 0x01, 0x10},
}};

// The array's size comes from kUnitFaultCount. With fewer rows than that, the rest would have null
// names, which FaultIndex would then read through.
const std::array<FaultBit, kUnitFaultCount> kUnitFaultBits = {{
    {"RST", 1, 0x01, 0x00},
    {"UL", 1, 0x02, 0x20},
    {"DL", 1, 0x04, 0x40},
    {"PS5", 2, 0x01, 0x00},
    {"P12", 2, 0x02, 0x00},
    {"HPA", 2, 0x04, 0x40},
    {"LNA", 3, 0x01, 0x10},
    {"ULD", 3, 0x02, 0x20},
    {"UTM", 3, 0x04, 0x40},
    {"DLD", 4, 0x01, 0x10},
    {"DTM", 4, 0x02, 0x20},
    {"ILD", 4, 0x04, 0x00},
    {"ITM", 5, 0x01, 0x00},
}};

namespace {

// Matched as parts of the identification. The "316R" texts need rows of their own because the R
// stands where the "316 SW" texts have a blank.
constexpr std::array<const char*, 9> kLegacySwitchTexts = {
    "316 SW_1.06", "316 SW_1.05", "316 SW_1.04", "316 SW_1.03", "316 SW_1.02",
    "316 SW_1.01", "316R SW_1.01", "316R SW_1.00", "316R SW_1.02"};
// "2.03" matches wherever it occurs, so "740 SW_2.03" counts as legacy too.
constexpr std::array<const char*, 2> kLegacyUnitTexts = {"2.03", "740R SW_1.00"};

struct ModeName { ReplyMode mode; const char* name; };
constexpr std::array<ModeName, 13> kModeNames = {{
    {ReplyMode::EchoLost, "echolost"},
    {ReplyMode::LostStart, "loststart"},
    {ReplyMode::Glitch, "glitch"},
    {ReplyMode::MidSwitch, "midswitch"},
    {ReplyMode::Late, "late"},
    {ReplyMode::Junk, "junk"},
    {ReplyMode::Normal, "normal"},
    {ReplyMode::Silent, "silent"},
    {ReplyMode::Question, "question"},
    {ReplyMode::Garbage, "garbage"},
    {ReplyMode::Split, "split"},
    {ReplyMode::Overlong, "overlong"},
    {ReplyMode::NoEnd, "noend"},
}};

// Both texts must end together, so "late" does not match "later". The casts are needed because
// toupper is undefined for negative char values.
bool SameLetters(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

const char* ReplyModeName(ReplyMode mode) {
  for (const auto& m : kModeNames) {
    if (m.mode == mode) return m.name;
  }
  return "normal";
}

std::optional<ReplyMode> ParseReplyMode(const std::string& name) {
  for (const auto& m : kModeNames) {
    if (SameLetters(name, m.name)) return m.mode;
  }
  // The character the mode answers with is accepted as a second spelling; ReplyModeName still
  // gives "question" back.
  if (SameLetters(name, "?")) return ReplyMode::Question;
  return std::nullopt;
}

// The switch has no default, so a compiler can warn when a new state lacks a text.
const char* RfText(RfState rf) {
  switch (rf) {
    case RfState::Off: return "OFF";
    case RfState::Warm: return "WRM";
    case RfState::On: return "ON";
    case RfState::NotApplicable: return "N/A";
  }
  return "OFF";
}

bool Device::LegacySoftware() const {
  if (kind == DeviceKind::Switch) {
    for (const char* t : kLegacySwitchTexts) {
      if (identification.find(t) != std::string::npos) return true;
    }
    return false;
  }
  for (const char* t : kLegacyUnitTexts) {
    if (identification.find(t) != std::string::npos) return true;
  }
  return false;
}

const FaultBit* Device::FaultTable() const {
  return kind == DeviceKind::Switch ? kSwitchFaultBits.data() : kUnitFaultBits.data();
}

int Device::FaultCount() const { return kind == DeviceKind::Switch ? kSwitchFaultCount : kUnitFaultCount; }

// Searches only the device's own table: "ULS" is row 6 on a switch unit and -1 on a terminal.
int Device::FaultIndex(const std::string& name) const {
  const FaultBit* table = FaultTable();
  for (int i = 0; i < FaultCount(); ++i) {
    if (SameLetters(name, table[i].name)) return i;
  }
  return -1;
}

Device MakeSwitchUnit(int address) {
  Device d;
  d.kind = DeviceKind::Switch;
  d.name = "S";
  d.address = address;
  d.identification = kSwitchIdentification;
  // The vector must have one entry per table row before any fault is set by index.
  d.faults.assign(kSwitchFaultCount, Indicator::Ok);
  return d;
}

Device MakeTerminal(const std::string& name, int address) {
  Device d;
  d.kind = DeviceKind::Terminal;
  d.name = name;
  d.address = address;
  d.identification = kUnitIdentification;
  d.faults.assign(kUnitFaultCount, Indicator::Ok);
  TerminalState& u = d.unit;
  // These values repeat the defaults of TerminalState, where pre-select 1 is in force, so the
  // first entry agrees with the live settings.
  u.preselects[0] = Preselect{true, 6123.5, 3900.0, 5.0, 12.5};
  u.preselects[1] = Preselect{true, 6250.0, 4025.0, 2.5, 10.0};
  u.preselects[2] = Preselect{false, 0, 0, 0, 0};
  return d;
}

const char* FaultBytesName(FaultBytes style) {
  switch (style) {
    case FaultBytes::Raw: return "raw";
    case FaultBytes::Filled: return "filled";
    default: return "printable";
  }
}

// Compares with FaultBytesName, so each spelling is kept in one place; a new style must be added
// to this list as well.
std::optional<FaultBytes> ParseFaultBytes(const std::string& name) {
  for (FaultBytes style : {FaultBytes::Printable, FaultBytes::Raw, FaultBytes::Filled})
    if (name == FaultBytesName(style)) return style;
  return std::nullopt;
}

}  // namespace lk70sim

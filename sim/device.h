// The state of one simulated device: a QBX-316 switch unit or an MXU-740
// terminal, with what it reports and what the scenario makes it do.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "line.h"

namespace lk70sim {

enum class DeviceKind { Switch, Terminal };

enum class Indicator { Ok, Fault, NotApplicable };

// One fault indicator of a fault-status reply: which payload character
// carries it (1-based), its fault bit and its not-applicable bit (0 = none).
struct FaultBit {
  const char* name;
  int character;
  uint8_t faultMask;
  uint8_t notApplicableMask;
};

constexpr int kSwitchFaultCount = 10;
constexpr int kUnitFaultCount = 13;
extern const std::array<FaultBit, kSwitchFaultCount> kSwitchFaultBits;
extern const std::array<FaultBit, kUnitFaultCount> kUnitFaultBits;

// How a device answers, set from the control interface or a scenario.
enum class ReplyMode {
  Normal,
  Silent,    // no answer at all
  Question,  // every request answered with "?"
  Garbage,   // random bytes ending in "]"
  Split,     // the normal reply in several parts with pauses between them
  Overlong,  // the normal reply padded far beyond any receive buffer
  NoEnd,     // the normal reply without its closing "]"
  Late,      // the normal reply, its end mark arriving just as the console's time-out runs out
  Junk,      // a burst of junk without "]" longer than any receive buffer, then the normal reply
  LostStart, // the normal reply without its first characters, lost at the line turn-around
  Glitch,    // a character with a framing error at the turn-around, then the normal reply
  MidSwitch, // the normal reply, its second half sent at another parity (a line switching mid-reply)
  EchoLost,  // the request heard back without its first character (lost at the turn-around), then the reply
};

// How fault-status characters are formed by software that has
// not-applicable bits.
enum class FaultBytes {
  Printable,  // unused bits filled so the character is printable where it can be
  Raw,        // only the bits that are set: NUL when all is well
  Filled,     // the bits set plus 0x08: two faults at once are often CR or LF
};
const char* FaultBytesName(FaultBytes style);
std::optional<FaultBytes> ParseFaultBytes(const std::string& name);
const char* ReplyModeName(ReplyMode mode);
std::optional<ReplyMode> ParseReplyMode(const std::string& name);

struct SwitchState {
  char uplinkSwitch = 'A';  // unit on line: 'A' or 'B'
  char downlinkSwitch = 'A';
  bool uplinkAuto = true;
  bool downlinkAuto = true;
  // Not-applicable flags of the four switch values.
  bool uplinkSwitchNA = false, uplinkModeNA = false, downlinkSwitchNA = false, downlinkModeNA = false;
  // Supply voltages in volts.
  double xva = 13.8, xvb = 13.8, v5 = 5.1, v32 = 28.0;
};

enum class RfState { Off, Warm, On, NotApplicable };
const char* RfText(RfState rf);

struct Preselect {
  bool stored = false;
  double ucf = 0, dcf = 0, uca = 0, dca = 0;
};

// Options of a terminal that may be absent; an absent one answers "?" with
// the error number 5.
struct UnitOptions {
  bool rfj = true, rsw = true, lfe = true, lpe = true, xfe = true, clna = true;
  bool hpa = true;  // high-power amplifier fitted: the maintenance reply carries HPV
};

struct TerminalState {
  // Frequencies in MHz, attenuations in dB; nullopt reads "not applicable".
  std::optional<double> ucf = 6123.5, dcf = 3900.0;
  std::optional<double> uca = 5.0, dca = 12.5;
  RfState rf = RfState::On;
  int selected = 1;  // pre-select in force, 0 = none
  std::array<Preselect, 3> preselects{};
  // Temperatures in degrees Celsius, voltages in volts.
  std::optional<double> uct = 38, dct = 36, hpt = 45;
  std::optional<double> tuv = 10.0, tdv = 10.0, tiv = 10.0, hpv = 12.0;
  UnitOptions options;
  std::string rfj = "0";
  bool rswDependent = true;
  bool lfeOn = false, lpeOn = false, xfeOn = false;
  int lnaCalibrations = 0;
};

struct Device {
  DeviceKind kind = DeviceKind::Terminal;
  std::string name;  // "S", "A", "B" or "T"
  int address = 1;
  Line line;
  std::string identification;
  bool locked = false;
  std::vector<Indicator> faults;  // by kSwitchFaultBits / kUnitFaultBits
  SwitchState sw;
  TerminalState unit;
  ReplyMode mode = ReplyMode::Normal;
  int modeCount = -1;  // replies left in mode, -1 = until changed
  // A "K" model: frequencies are entered and acknowledged with one decimal.
  bool KModel() const { return identification.find('K') != std::string::npos; }
  // Software that sends its fault characters without not-applicable bits.
  bool LegacySoftware() const;
  const FaultBit* FaultTable() const;
  int FaultCount() const;
  // Index of a fault by name (case-insensitive), or -1.
  int FaultIndex(const std::string& name) const;
};

// Identification texts the devices report by default and the legacy ones.
inline constexpr const char* kSwitchIdentification = "316 SW_1.10";
inline constexpr const char* kUnitIdentification = "740 SW_2.10";
inline constexpr const char* kUnitKIdentification = "740K SW_2.10";
inline constexpr const char* kLegacySwitchIdentification = "316 SW_1.04";
inline constexpr const char* kLegacyUnitIdentification = "740R SW_1.00";
inline constexpr const char* kLegacyUnitIdentification203 = "740 SW_2.03";

Device MakeSwitchUnit(int address);
Device MakeTerminal(const std::string& name, int address);

}  // namespace lk70sim

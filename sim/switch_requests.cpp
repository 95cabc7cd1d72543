// Requests of the QBX-316 switch unit.
#include <algorithm>
#include <array>

#include "encoding.h"
#include "requests.h"

namespace lk70sim {

namespace {

// Builds one character for each position from 1 to the highest the device's table names. Several
// indicators may share a position; their masks are then combined into one character. A position
// without an entry still yields a character, which keeps the later ones in place.
std::string FaultPayload(const Device& device, FaultBytes style) {
  const FaultBit* table = device.FaultTable();
  int positions = 0;
  for (int i = 0; i < device.FaultCount(); ++i) positions = std::max(positions, table[i].character);
  std::string out;
  for (int pos = 1; pos <= positions; ++pos) {
    uint8_t bits = 0, used = 0;
    for (int i = 0; i < device.FaultCount(); ++i) {
      const FaultBit& f = table[i];
      if (f.character != pos) continue;
      // Collected whatever the indicator's state, so FaultCharacter receives the defined bits
      // apart from the set ones.
      used |= f.faultMask | f.notApplicableMask;
      // The faults are indexed like the table, so both must keep the same order.
      const Indicator state = device.faults[static_cast<std::size_t>(i)];
      if (state == Indicator::Fault) bits |= f.faultMask;
      // Older software has no not-applicable bits; it reports such an
      // indicator as good.
      if (state == Indicator::NotApplicable && f.notApplicableMask != 0 && !device.LegacySoftware())
        bits |= f.notApplicableMask;
    }
    // Older software gets the printable form whichever style is asked for.
    if (style != FaultBytes::Printable && !device.LegacySoftware())
      out += RawFaultCharacter(bits, style == FaultBytes::Filled);
    else
      out += FaultCharacter(bits, used, device.LegacySoftware());
  }
  return out;
}

char ParityDigit(Parity p) { return p == Parity::Even ? '0' : p == Parity::Odd ? '1' : '2'; }

// Sends the flag byte, the addresses of A and B, then speed and parity digits for A and for B.
// With both directions on A and automatic, the flags are 0x01 + 0x02 + 0x04 + 0x08 = 0x0F. A unit
// the model lacks is filled with zeros, so the fields after it do not shift.
Answer OperatingStatus(Model& model, Device& device, const Request&) {
  const SwitchState& s = device.sw;
  unsigned flags = 0;
  if (s.uplinkSwitch == 'A') flags |= 0x01;
  if (s.uplinkAuto) flags |= 0x02;
  if (s.downlinkSwitch == 'A') flags |= 0x04;
  if (s.downlinkAuto) flags |= 0x08;
  if (s.uplinkSwitchNA) flags |= 0x10;
  if (s.uplinkModeNA) flags |= 0x20;
  if (s.downlinkSwitchNA) flags |= 0x40;
  if (s.downlinkModeNA) flags |= 0x80;
  std::string out = Hex(flags, 2);
  Device* a = model.Unit('A');
  Device* b = model.Unit('B');
  out += Hex(a ? static_cast<unsigned>(a->address) & 0xFF : 0, 2);
  out += Hex(b ? static_cast<unsigned>(b->address) & 0xFF : 0, 2);
  for (Device* u : {a, b}) {
    out += u ? Hex(static_cast<unsigned>(SpeedCode(u->line.speed)), 1) : std::string("0");
    out += u ? ParityDigit(u->line.parity) : '0';
  }
  return Value(out);
}

Answer MaintenanceStatus(Model&, Device& device, const Request&) {
  const SwitchState& s = device.sw;
  return Value(Hex(VoltageByte(s.xva, 69), 2) + Hex(VoltageByte(s.xvb, 69), 2) + Hex(VoltageByte(s.v5, 39), 2) +
               Hex(VoltageByte(s.v32, 213), 2));
}

Answer FaultStatus(Model& model, Device& device, const Request&) {
  return Value(FaultPayload(device, model.faultBytes));
}

// Sets the address of the device named `name` after the reply has gone.
Answer AddressChange(Model& model, Device& device, const std::string& name, const Request& request) {
  // Looked up first, so even a query for a unit the model lacks gets the invalid answer.
  Device* target = model.Find(name);
  if (target == nullptr) return Invalid();
  if (request.argument.empty()) return Value(std::to_string(target->address));
  const auto address = ParseAddress(request.argument);
  if (!address) return Invalid();
  // Two devices must not share an address. The target itself is skipped, so setting the address it
  // already has succeeds.
  for (const Device& other : model.devices()) {
    if (&other != target && other.address == *address) return Invalid();
  }
  (void)device;
  const int a = *address;
  // The function keeps the name, not the pointer, and looks the device up again when it runs; if
  // the device is gone by then, nothing happens.
  return Answer{std::to_string(a), [name, a](Model& m) {
                  if (Device* d = m.Find(name)) d->address = a;
                }};
}

Answer OwnAddress(Model& model, Device& device, const Request& request) {
  return AddressChange(model, device, device.name, request);
}
Answer UnitAAddress(Model& model, Device& device, const Request& request) {
  return AddressChange(model, device, "A", request);
}
Answer UnitBAddress(Model& model, Device& device, const Request& request) {
  return AddressChange(model, device, "B", request);
}

// The position is written only after the checks, so a refused command leaves it as it was. "b"
// stores 'B' and answers "B". Where the switch is not applicable, a query answers "N/A" but a
// command is invalid.
Answer SwitchPosition(char& position, bool notApplicable, const Request& request) {
  if (!request.argument.empty()) {
    if (notApplicable) return Invalid();
    const std::string arg = Upper(request.argument);
    if (arg != "A" && arg != "B") return Invalid();
    position = arg[0];
  }
  return Value(notApplicable ? "N/A" : std::string(1, position));
}

// Short forms are accepted but the answer uses one spelling: "m" clears the flag and answers
// "MAN". Here "A" means automatic, not side A as in SwitchPosition.
Answer SwitchMode(bool& automatic, bool notApplicable, const Request& request) {
  if (!request.argument.empty()) {
    if (notApplicable) return Invalid();
    const std::string arg = Upper(request.argument);
    if (arg == "AUTO" || arg == "A") {
      automatic = true;
    } else if (arg == "MAN" || arg == "M" || arg == "MANUAL") {
      automatic = false;
    } else {
      return Invalid();
    }
  }
  return Value(notApplicable ? "N/A" : automatic ? "AUTO" : "MAN");
}

Answer UplinkSwitch(Model&, Device& d, const Request& r) { return SwitchPosition(d.sw.uplinkSwitch, d.sw.uplinkSwitchNA, r); }
Answer DownlinkSwitch(Model&, Device& d, const Request& r) {
  return SwitchPosition(d.sw.downlinkSwitch, d.sw.downlinkSwitchNA, r);
}
Answer UplinkMode(Model&, Device& d, const Request& r) { return SwitchMode(d.sw.uplinkAuto, d.sw.uplinkModeNA, r); }
Answer DownlinkMode(Model&, Device& d, const Request& r) { return SwitchMode(d.sw.downlinkAuto, d.sw.downlinkModeNA, r); }

// "/POLL_A", "/POLL_B": the unit's line settings as the switch unit knows
// them, or "Unable ..." when the unit does not answer it.
Answer PollUnit(Model& model, Device&, const Request& request) {
  const std::string arg = Upper(request.argument);
  if (arg != "A" && arg != "B") return Invalid();
  Device* unit = model.Unit(arg[0]);
  // A silent unit is treated like a missing one. Units in the other reply modes still have their
  // settings listed.
  if (unit == nullptr || unit->mode == ReplyMode::Silent) return Value(arg + "\r\nUnable to reach unit " + arg);
  return Value(arg + "\r\nAddress = " + std::to_string(unit->address) + "\r\nBaud Rate = " + SpeedText(unit->line.speed) +
               "\r\nParity = " + ParityText(unit->line.parity));
}

// The status requests and POLL only read, so they stay usable while the device is locked. The
// requests that can change an address, a position or a mode are lockable, and that refusal touches
// only their command form.
constexpr std::array<RequestHandler, 11> kSwitch = {{
    {"PACOS", false, false, OperatingStatus},
    {"PACMS", false, false, MaintenanceStatus},
    {"PACFS", false, false, FaultStatus},
    {"ASR", true, false, OwnAddress},
    {"ASA", true, false, UnitAAddress},
    {"ASB", true, false, UnitBAddress},
    {"ULS", true, false, UplinkSwitch},
    {"ULM", true, false, UplinkMode},
    {"DLS", true, false, DownlinkSwitch},
    {"DLM", true, false, DownlinkMode},
    {"POLL", false, false, PollUnit},
}};

}  // namespace

// Shared with the terminals' fault status: the table comes from the device, so the same builder
// serves both kinds.
std::string FaultStatusPayload(const Device& device, FaultBytes style) { return FaultPayload(device, style); }

std::span<const RequestHandler> SwitchRequests() { return kSwitch; }

}  // namespace lk70sim

// "show": what the equipment looks like now, one block per device.
#include <sstream>

#include "control.h"
#include "encoding.h"
#include "equipment_settings.h"

namespace lk70sim {

namespace {

// FLT and OK are also words that the fault command accepts.
std::string IndicatorText(Indicator i) {
  return i == Indicator::Fault ? "FLT" : i == Indicator::NotApplicable ? "N/A" : "OK";
}

// A missing value reads N/A, so it cannot be confused with a real zero.
std::string Optional(const std::optional<double>& v, int decimals) {
  return v ? FixedNumber(*v, decimals) : std::string("N/A");
}

}  // namespace

// Builds the whole text from the current model without changing it. Both kinds of device share the
// heading and the fault list; the readings between them depend on kind, and only a terminal adds
// pre-selects and options.
std::string Controller::Describe() const {
  std::ostringstream out;
  for (const Device& d : model_.devices()) {
    out << d.name << " addr " << d.address << " line " << LineText(d.line) << " id \"" << d.identification << "\""
        << (d.locked ? " LOCKED" : "") << " mode " << ReplyModeName(d.mode);
    // A count of -1 means no limit and is not printed; three replies left in late mode read
    // "late(3)".
    if (d.modeCount > 0) out << "(" << d.modeCount << ")";
    out << "\n  ";
    if (d.kind == DeviceKind::Switch) {
      const SwitchState& s = d.sw;
      // The one-character string is needed because a char and a text literal have no common type
      // in a conditional. A not-applicable flag hides the stored position or mode.
      out << "ULS " << (s.uplinkSwitchNA ? "N/A" : std::string(1, s.uplinkSwitch)) << " ULM "
          << (s.uplinkModeNA ? "N/A" : s.uplinkAuto ? "AUTO" : "MAN") << " DLS "
          << (s.downlinkSwitchNA ? "N/A" : std::string(1, s.downlinkSwitch)) << " DLM "
          << (s.downlinkModeNA ? "N/A" : s.downlinkAuto ? "AUTO" : "MAN") << " XVA " << FixedNumber(s.xva, 1)
          << " XVB " << FixedNumber(s.xvb, 1) << " 5V " << FixedNumber(s.v5, 1) << " 32V "
          << FixedNumber(s.v32, 1);
    } else {
      const TerminalState& u = d.unit;
      // Three decimals show the 0.125 MHz steps in full. HPV reads "absent" without the amplifier,
      // whatever value is stored, and N/A when it is fitted but has no reading.
      out << "UCF " << Optional(u.ucf, 3) << " DCF " << Optional(u.dcf, 3) << " UCA " << Optional(u.uca, 1) << " DCA "
          << Optional(u.dca, 1) << " RF " << RfText(u.rf) << " SEL " << u.selected << " UCT " << Optional(u.uct, 0)
          << " DCT " << Optional(u.dct, 0) << " HPT " << Optional(u.hpt, 0) << " TUV " << Optional(u.tuv, 1)
          << " TDV " << Optional(u.tdv, 1) << " TIV " << Optional(u.tiv, 1) << " HPV "
          << (u.options.hpa ? Optional(u.hpv, 1) : "absent");
      out << "\n  pre-selects";
      for (int k = 0; k < 3; ++k) {
        const Preselect& p = u.preselects[static_cast<std::size_t>(k)];
        // Slots are numbered from 1, as in u.selected, where 0 means none.
        out << " " << k + 1 << ":";
        if (p.stored) {
          out << FixedNumber(p.ucf, 3) << "/" << FixedNumber(p.dcf, 3) << "/" << FixedNumber(p.uca, 1)
              << "/" << FixedNumber(p.dca, 1);
        } else {
          out << "none";
        }
      }
      out << "\n  options";
      // Uses the same table as Option, so the names shown can be typed there. Absent options are
      // marked rather than left out.
      for (const OptionFlag& o : OptionFlags()) out << " " << o.name << (u.options.*o.flag ? "" : "(absent)");
    }
    out << "\n  faults";
    const FaultBit* table = d.FaultTable();
    // Relies on d.faults holding FaultCount() entries in table order, as the Make functions set it
    // up.
    for (int i = 0; i < d.FaultCount(); ++i) {
      out << " " << table[i].name << "=" << IndicatorText(d.faults[static_cast<std::size_t>(i)]);
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace lk70sim

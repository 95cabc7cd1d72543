/*
 * Turns line settings into the equipment's texts and reads parity back. Whether a speed is
 * supported follows from its having a code, so both answers come from one table.
 */
#include "line.h"

#include "core/baud_rates.h"

namespace lk70sim {

const char* ParityText(Parity p) {
  switch (p) {
    case Parity::Even: return "EV";
    case Parity::Odd: return "OD";
    case Parity::None: return "NO";
  }
  return "EV";
}

// Only the first letter counts, so "even" and "EV" read alike. The empty test must come before
// text[0].
std::optional<Parity> ParseParity(std::string_view text) {
  if (text.empty()) return std::nullopt;
  switch (text[0]) {
    case 'E': case 'e': return Parity::Even;
    case 'O': case 'o': return Parity::Odd;
    case 'N': case 'n': return Parity::None;
    default: return std::nullopt;
  }
}

// The console's own table: the speed code is its BaudIndex.
int SpeedCode(uint32_t speed) { return trv::BaudIndexOfSpeed(speed); }

bool IsSupportedSpeed(uint32_t speed) { return SpeedCode(speed) >= 0; }

std::string SpeedText(uint32_t speed) { return std::to_string(speed); }

// A default Line gives "9600 EV 7/2".
std::string LineText(const Line& line) {
  return SpeedText(line.speed) + " " + ParityText(line.parity) + " " + std::to_string(DataBits(line.parity)) +
         "/" + std::to_string(line.stopBits);
}

}  // namespace lk70sim

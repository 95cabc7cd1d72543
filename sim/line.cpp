#include "line.h"

#include <array>

namespace lk70sim {

namespace {
constexpr std::array<uint32_t, 7> kSpeedByCode = {9600, 4800, 2400, 1200, 600, 300, 19200};
}

const char* ParityText(Parity p) {
  switch (p) {
    case Parity::Even: return "EV";
    case Parity::Odd: return "OD";
    case Parity::None: return "NO";
  }
  return "EV";
}

std::optional<Parity> ParseParity(std::string_view text) {
  if (text.empty()) return std::nullopt;
  switch (text[0]) {
    case 'E': case 'e': return Parity::Even;
    case 'O': case 'o': return Parity::Odd;
    case 'N': case 'n': return Parity::None;
    default: return std::nullopt;
  }
}

int SpeedCode(uint32_t speed) {
  for (std::size_t i = 0; i < kSpeedByCode.size(); ++i) {
    if (kSpeedByCode[i] == speed) return static_cast<int>(i);
  }
  return -1;
}

bool IsSupportedSpeed(uint32_t speed) { return SpeedCode(speed) >= 0; }

std::string SpeedText(uint32_t speed) { return std::to_string(speed); }

std::string LineText(const Line& line) {
  return SpeedText(line.speed) + " " + ParityText(line.parity) + " " + std::to_string(DataBits(line.parity)) +
         "/" + std::to_string(line.stopBits);
}

}  // namespace lk70sim

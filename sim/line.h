// Serial line settings of a simulated device, and their texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lk70sim {

enum class Parity { Even, Odd, None };

struct Line {
  uint32_t speed = 9600;
  Parity parity = Parity::Even;
  int stopBits = 2;
  bool operator==(const Line&) const = default;
};

inline int DataBits(Parity p) { return p == Parity::None ? 8 : 7; }

// Time one character takes on the line: start bit, data, parity, two stop
// bits make 11 bit times in every format the equipment uses.
inline int64_t CharacterNs(uint32_t speed) {
  return speed == 0 ? 0 : static_cast<int64_t>(11) * 1000000000LL / speed;
}

// "EV", "OD", "NO": the texts the equipment answers with.
const char* ParityText(Parity p);
// Accepts "EV", "OD", "NO" and words beginning with E, O or N.
std::optional<Parity> ParseParity(std::string_view text);
// The seven speeds the equipment supports.
bool IsSupportedSpeed(uint32_t speed);
// "9600", "19200" ... as the equipment writes them.
std::string SpeedText(uint32_t speed);
// Index of a speed in the equipment's speed code (0 9600, 1 4800, 2 2400,
// 3 1200, 4 600, 5 300, 6 19200), or -1.
int SpeedCode(uint32_t speed);
// "9600 EV" and the like, for logs and the status listing.
std::string LineText(const Line& line);

}  // namespace lk70sim

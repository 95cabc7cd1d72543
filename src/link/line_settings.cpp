/*
 * Stateless helpers that turn the stored parity choice and speed text into serial port values, and
 * tell whose port the PC faces.
 */
#include "link/line_settings.h"

#include <cstdlib>

#include "core/settings.h"
#include "platform/serial/serial_service.h"

namespace trv {

int ParityCodeOf(int parityIndex) {
  switch (parityIndex) {
    case 1: return kParityOdd;
    case 2: return kParityNone;
    default: return kParityEven;
  }
}

// An unknown index gets 7 bits, matching ParityCodeOf's even default.
int DataBitsOf(int parityIndex) { return parityIndex == 2 ? 8 : 7; }

uint32_t SpeedOfText(const char* text) {
  if (text == nullptr) return 0;
  uint32_t speed = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    speed = speed * 10 + static_cast<uint32_t>(*p - '0');
    // Checked at each digit, so the multiplication cannot overflow.
    if (speed > 1000000) return 0;  // no line runs that fast: not a speed
  }
  return speed;
}

bool FacesPcLine(const Settings& settings, int device) {
  return device == kSwitchUnit || settings.Redundant() != 1;
}

}  // namespace trv

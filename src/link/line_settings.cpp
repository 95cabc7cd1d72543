#include "link/line_settings.h"

#include <cstdlib>

#include "core/console.h"

namespace trv {

int ParityCodeOf(int parityIndex) {
  switch (parityIndex) {
    case 1: return kParityOdd;
    case 2: return kParityNone;
    default: return kParityEven;
  }
}

int DataBitsOf(int parityIndex) { return parityIndex == 2 ? 8 : 7; }

uint32_t SpeedOfText(const char* text) {
  if (text == nullptr) return 0;
  uint32_t speed = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    speed = speed * 10 + static_cast<uint32_t>(*p - '0');
    if (speed > 1000000) return 0;  // no line runs that fast: not a speed
  }
  return speed;
}

void RegisterReceiveCallback(Console& c) {
  Console* console = &c;
  c.serial().RegisterReceiveCallback(
      [console](int port, int ch) { return console->core.OnReceive(port, ch); });
}

void SetLineFor(Console& c, uint32_t speed, int parityIndex) {
  c.serial().SetLine(speed, ParityCodeOf(parityIndex), DataBitsOf(parityIndex), 2);
  RegisterReceiveCallback(c);
}

bool FacesPcLine(const Settings& settings, int device) {
  return device == kSwitchUnit || settings.Redundant() != 1;
}

void ApplyLineSettings(Console& c) {
  SetLineFor(c, SpeedOfText(c.settings.BaudText().c_str()), c.settings.ParityIndex());
}

}  // namespace trv

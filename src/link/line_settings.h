// Line settings by the program's parity choice, and which device's port the
// PC's line ends at. (Setting the PC's port is Link's: link/link.h.)
#pragma once

#include <cstdint>

namespace trv {

class Settings;

// ParityIndex 0 even, 1 odd, 2 none; anything else is taken as even.
int ParityCodeOf(int parityIndex);
int DataBitsOf(int parityIndex);
// The number a speed text begins with ("9600", "600 "), or 0.
uint32_t SpeedOfText(const char* text);

// Whether a device's port is the one the PC's line ends at: the switch unit
// of the redundant system, or the single terminal. Only a change of that
// port's speed or parity retunes the PC; a unit behind the switch unit talks
// to the switch unit, not to the PC.
bool FacesPcLine(const Settings& settings, int device);

}  // namespace trv

// Line settings by the program's parity choice, and the registration of the
// console's receive callback with the serial service.
#pragma once

#include <cstdint>

namespace trv {

struct Console;
class Settings;

// ParityIndex 0 even, 1 odd, 2 none; anything else is taken as even.
int ParityCodeOf(int parityIndex);
int DataBitsOf(int parityIndex);
// The number a speed text begins with ("9600", "600 "), or 0.
uint32_t SpeedOfText(const char* text);

// Registers Core::OnReceive as the receive-notification callback.
void RegisterReceiveCallback(Console& c);
// Sets the line to speed with the parity of parityIndex and 2 stop bits,
// then registers the receive callback again (the service drops it on every
// line change).
void SetLineFor(Console& c, uint32_t speed, int parityIndex);
// SetLineFor with BaudText and ParityIndex.
void ApplyLineSettings(Console& c);
// Whether a device's port is the one the PC's line ends at: the switch unit
// of the redundant system, or the single terminal. Only a change of that
// port's speed or parity retunes the PC; a unit behind the switch unit talks
// to the switch unit, not to the PC.
bool FacesPcLine(const Settings& settings, int device);

}  // namespace trv

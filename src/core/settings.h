// The console's settings (trv_lk.ini, or the set-up dialogue).
#pragma once

#include <cstdint>

#include "core/bounded_text.h"
#include "link/baud_rates.h"

namespace trv {

struct Settings {
  uint8_t Redundant = 0;        // 1 = QBX-316 with units A and B, else a single MXU-740
  int16_t UserAddress = 0;      // device address as entered, then as last acknowledged (any device)
  // The address of the device the PC's line reaches (the switch unit, or
  // the single terminal): what trv_lk.ini keeps, so that the next start
  // finds the equipment whichever device's address was changed last.
  int16_t LinkAddress = 0;
  int16_t ComPortIndex = 0;     // 0..3 = COM1..COM4
  uint8_t BaudIndex = 0;        // 0 9600, 1 4800, 2 2400, 3 1200, 4 600, 5 300, 6 19200
  BoundedText<6> BaudText;      // the speed of BaudIndex in decimal
  uint8_t ParityIndex = 0;      // 0 even, 1 odd, 2 none
  uint8_t DisplayType = 0;      // 1 = LCD scheme, else colour
  bool SettingsLoaded = false;  // the file was found and read
};

// The speed text of each BaudIndex.
inline const char* BaudTextOf(int baudIndex) {
  const BaudRate* rate = BaudRateOf(baudIndex);
  return rate != nullptr ? rate->text : nullptr;
}

// Device indices.
constexpr int kSwitchUnit = 0;
constexpr int kUnitA = 1;
constexpr int kUnitB = 2;

// Screen identifiers.
constexpr int kStatusScreen = 1;
constexpr int kPreselectScreen = 2;
constexpr int kCommUtilScreen = 3;
constexpr int kTerminalScreen = 4;
constexpr int kFaultLogScreen = 5;
constexpr int kMacroScreen = 6;
// The highest id: the set of screens is sized by it.
constexpr int kLastScreen = kMacroScreen;

}  // namespace trv

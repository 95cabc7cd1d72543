// The equipment's seven line speeds, in the order of BaudIndex: the number
// trv_lk.ini keeps, the speed digit of the switch unit's operating status
// and the rate index of the search all count in this order. Every place
// that names a speed takes it from here (the simulator included).
#pragma once

#include <array>
#include <cstdint>

namespace trv {

struct BaudRate {
  uint32_t speed;
  const char* text;       // "600": BaudText, the dialogue's answers, the commands sent
  const char* fieldText;  // "600  ": the "Baud Rate = " field as stepped and as the switch unit reports it
};

inline constexpr std::array<BaudRate, 7> kBaudRates = {{
    {9600, "9600", "9600 "},
    {4800, "4800", "4800 "},
    {2400, "2400", "2400 "},
    {1200, "1200", "1200 "},
    {600, "600", "600  "},
    {300, "300", "300  "},
    {19200, "19200", "19200"},
}};

inline constexpr int kBaudRateCount = static_cast<int>(kBaudRates.size());

// The rate of a BaudIndex, or nullptr outside 0..6.
constexpr const BaudRate* BaudRateOf(int baudIndex) {
  return baudIndex >= 0 && baudIndex < kBaudRateCount ? &kBaudRates[static_cast<std::size_t>(baudIndex)] : nullptr;
}

// The BaudIndex of a speed, or -1 for one the equipment does not run at.
constexpr int BaudIndexOfSpeed(long speed) {
  for (int i = 0; i < kBaudRateCount; ++i)
    if (kBaudRates[static_cast<std::size_t>(i)].speed == speed) return i;
  return -1;
}

// The field text of a speed the equipment runs at ("" for another).
// (By index, not by BaudRateOf's pointer: GCC's sanitizer build cannot
// compare that pointer with nullptr in a constant expression.)
constexpr const char* BaudFieldTextOf(long speed) {
  const int index = BaudIndexOfSpeed(speed);
  return index >= 0 ? kBaudRates[static_cast<std::size_t>(index)].fieldText : "";
}

}  // namespace trv

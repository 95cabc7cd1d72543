// The console's settings (trv_lk.ini, or the set-up dialogue).
#pragma once

#include <cstdint>

#include "core/bounded_text.h"
#include "core/baud_rates.h"

namespace trv {

// The PC's line as the program sets it: speed text and index, parity index
// (0 even, 1 odd, 2 none).
struct PcLineSettings {
  uint8_t baudIndex = 0;
  BoundedText<6> baudText;
  uint8_t parityIndex = 0;
  bool operator==(const PcLineSettings& o) const {
    return baudIndex == o.baudIndex && parityIndex == o.parityIndex && baudText.view() == o.baudText.view();
  }
};

// The six values trv_lk.ini keeps and the set-up dialogue asks for.
struct StoredSettings {
  uint8_t redundant = 0;
  int16_t userAddress = 0;
  int16_t comPortIndex = 0;
  uint8_t baudIndex = 0;
  uint8_t parityIndex = 0;
  uint8_t displayType = 0;
};

class Link;

class Settings {
 public:
  uint8_t Redundant() const { return redundant_; }  // 1 = QBX-316 with units A and B, else a single MXU-740
  // Device address as entered, then as last acknowledged (any device).
  int16_t UserAddress() const { return userAddress_; }
  // The address of the device the PC's line reaches (the switch unit, or
  // the single terminal): what trv_lk.ini keeps, so that the next start
  // finds the equipment whichever device's address was changed last.
  int16_t LinkAddress() const { return linkAddress_; }
  int16_t ComPortIndex() const { return comPortIndex_; }  // 0..3 = COM1..COM4
  uint8_t BaudIndex() const { return line_.baudIndex; }   // 0 9600, 1 4800, 2 2400, 3 1200, 4 600, 5 300, 6 19200
  const BoundedText<6>& BaudText() const { return line_.baudText; }  // the speed of BaudIndex in decimal
  uint8_t ParityIndex() const { return line_.parityIndex; }          // 0 even, 1 odd, 2 none
  uint8_t DisplayType() const { return displayType_; }               // 1 = LCD scheme, else colour
  bool SettingsLoaded() const { return settingsLoaded_; }            // the file was found and read
  // BaudIndex, BaudText and ParityIndex together.
  const PcLineSettings& Line() const { return line_; }

  // What the file or the dialogue gave: the link address is the address
  // given, the speed text that of the speed index.
  void Take(const StoredSettings& stored);
  // Whether trv_lk.ini was found and read.
  void MarkLoaded(bool loaded) { settingsLoaded_ = loaded; }
  // A device acknowledged its new address; when it is the device the PC's
  // line reaches, the PC now finds it there.
  void TakeAcknowledgedAddress(int16_t address, bool reachedByPcLine);
  // A search found the PC's device at address.
  void TakeFoundAddress(int16_t address);

 private:
  // The PC's line settings change only through Link, which knows whether a
  // command that moves the line is in flight (link/link.h).
  friend class Link;
  void TakeLine(const PcLineSettings& line) { line_ = line; }

  uint8_t redundant_ = 0;
  int16_t userAddress_ = 0;
  int16_t linkAddress_ = 0;
  int16_t comPortIndex_ = 0;
  PcLineSettings line_;
  uint8_t displayType_ = 0;
  bool settingsLoaded_ = false;
};

// The speed text of each BaudIndex.
inline const char* BaudTextOf(int baudIndex) {
  const BaudRate* rate = BaudRateOf(baudIndex);
  return rate != nullptr ? rate->text : nullptr;
}

inline void Settings::Take(const StoredSettings& stored) {
  redundant_ = stored.redundant;
  userAddress_ = stored.userAddress;
  linkAddress_ = stored.userAddress;
  comPortIndex_ = stored.comPortIndex;
  line_.baudIndex = stored.baudIndex;
  line_.baudText = BaudTextOf(stored.baudIndex);
  line_.parityIndex = stored.parityIndex;
  displayType_ = stored.displayType;
}

inline void Settings::TakeAcknowledgedAddress(int16_t address, bool reachedByPcLine) {
  userAddress_ = address;
  if (reachedByPcLine) linkAddress_ = address;
}

inline void Settings::TakeFoundAddress(int16_t address) {
  userAddress_ = address;
  linkAddress_ = address;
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

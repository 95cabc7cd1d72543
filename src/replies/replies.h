// Reply handling: routing of each complete reply, and the decoders that turn
// payloads into field texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/bounded_text.h"
#include "screens/screen_field.h"

namespace trv {

struct Console;

enum class IndicatorState { Ok, Fault, NotApplicable };

// Number conversions of the payloads.
unsigned HexByteValue(char first, char second);
unsigned HexWordValue(char d1, char d2, char d3, char d4);
BoundedText<4> ByteToDecimalText(unsigned value);
BoundedText<16> InsertDecimalPoint(std::string_view digits);
// If the field's value equals text, drawn := 1; else store text, drawn := 0.
// Returns true when the field changed.
bool SetFieldText(ScreenField& field, std::string_view text);

class Replies {
 public:
  explicit Replies(Console& console) : c_(console) {}

  BoundedText<176> PayloadBuffer;
  uint8_t FaultFieldIndex = 0;
  bool SelectionReloadPending = false;
  bool DeviceLocked[3] = {false, false, false};
  // Ticks waited by ShowCommandRefused.
  static constexpr uint32_t RefusalDelayTicks = 27;

  void DispatchReply();
  void PollBranch();
  void TerminalBranch();
  void AcknowledgementBranch();
  void ShowCommandRefused(const char* word);

  // Common start of the status decoders: false if the reply holds "?";
  // otherwise PayloadBuffer := the text after the first "_".
  bool CommonStart();
  void UpdateFaultIndicator(int device, int field, IndicatorState state);
  bool LegacySwitchSoftware();
  bool LegacyUnitSoftware(int device);

  void DecodeSwitchOperatingStatus();
  void DecodeSwitchMaintenanceStatus();
  void DecodeSwitchFaultStatus();
  void DecodeUnitOperatingStatus();
  void DecodeUnitMaintenanceStatus();
  void DecodeUnitFaultStatus();
  void DecodeSwitchIdentification();
  void DecodeUnitIdentification();
  void DecodePreselects();
  void DecodeStoredPrograms();
  void DecodeAddress();
  void DecodeCommValue();
  void DecodeLockMode();
  void DecodeOptionalValue();

 private:
  Console& c_;
};

}  // namespace trv

// A terminal unit's operating, maintenance and fault status.
#include <climits>
#include <cstdio>

#include "replies/replies.h"
#include "screens/screens.h"

namespace trv {

namespace {

// Up- and down-converter frequencies: four hexadecimal characters, an offset
// in 125 kHz steps from 0 MHz.
struct Frequency {
  uint8_t position;
  uint8_t field;
  // Added to the received step count: 46760 steps of 125 kHz are 5845 MHz, 28960 steps are 3620
  // MHz.
  uint32_t offset;
};
constexpr Frequency kFrequencies[] = {{1, 0, 46760}, {5, 3, 28960}};

// Attenuations in tenths of a dB: two characters.
struct Attenuation {
  uint8_t position;
  uint8_t field;
};
constexpr Attenuation kAttenuations[] = {{9, 2}, {11, 4}};

// A state digit read against thresholds, highest first.
struct StateText {
  int atLeast;
  const char* text;
};
// The first row whose threshold is reached wins: 5 gives "ON", 3 gives "WRM", 1 gives "OFF". The
// INT_MIN row matches any value and must stay last.
constexpr StateText kRfStates[] = {{8, "N/A"}, {4, "ON"}, {2, "WRM"}, {INT_MIN, "OFF"}};
constexpr StateText kSelectedPreselects[] = {{8, "3"}, {4, "2"}, {2, "1"}, {INT_MIN, "NONE"}};
struct StateDigit {
  uint8_t position;
  uint8_t field;
  std::span<const StateText> states;
};
// One character each, following the two attenuations that end at character 12.
constexpr StateDigit kStateDigits[] = {{13, 1, kRfStates}, {14, 5, kSelectedPreselects}};

// Maintenance readings: temperatures in degrees from -50, and voltages
// scaled to tenths by a factor.
struct Reading {
  uint8_t position;
  uint8_t field;
  // Otherwise hundredths of a tenth per count, as with the switch unit's voltages.
  unsigned factor;  // 0: a temperature
};
constexpr Reading kReadings[] = {
    {1, 6, 0},   {3, 7, 0},   {5, 8, 0},                // UCT, DCT, HPT
    {7, 9, 48},  {9, 10, 48}, {11, 11, 48}, {13, 12, 69},  // TUV, TDV, TIV, HPV
};
// Must equal the position of the last row of kReadings; the payload length test for a missing
// amplifier is derived from it.
constexpr int kHpvPosition = 13;

constexpr IndicatorBits kUnitIndicators[] = {
    {13, 1, 0, 0x01},    {14, 1, 0x20, 0x02}, {15, 1, 0x40, 0x04}, {16, 2, 0, 0x01},    {17, 2, 0, 0x02},
    {18, 2, 0x40, 0x04}, {19, 3, 0x10, 0x01}, {20, 3, 0x20, 0x02}, {21, 3, 0x40, 0x04}, {22, 4, 0x10, 0x01},
    {23, 4, 0x20, 0x02}, {24, 4, 0, 0x04},    {25, 5, 0, 0x01},
};

int StateDigitValue(char ch) {
  // The digit rule of HexByteValue, as a signed value.
  return static_cast<int>(HexByteValue('0', ch));
}

BoundedText<16> TenthsText(unsigned tenths) {
  BoundedText<16> digits;
  digits.Format("%u", tenths);
  return InsertDecimalPoint(digits.view());
}

}  // namespace

// Payload characters the decoders read as hexadecimal digits.
constexpr int kUnitStatusHexDigits = 14;

void Replies::DecodeUnitOperatingStatus(const DecodeTarget& target, std::string_view reply) {
  if (!CommonStart(reply) || !HexPayload(kUnitStatusHexDigits)) return;
  const int device = target.device.position;
  Screens& screens = screens_;

  for (const Frequency& frequency : kFrequencies) {
    if (!PayloadReadable(frequency.position + 3)) continue;
    const unsigned n = HexWordValue(PayloadAt(frequency.position), PayloadAt(frequency.position + 1),
                                    PayloadAt(frequency.position + 2), PayloadAt(frequency.position + 3));
    ScreenField& field = screens.Status(device, frequency.field);
    if (n == 0xFFFF) {
      SetFieldText(field, "N/A     ");
    } else {
      BoundedText<16> digits;
      digits.Format("%u", static_cast<uint32_t>((n + frequency.offset) * 1250u));
      SetFieldText(field, InsertDecimalPoint(digits.view()).view());
    }
  }

  for (const Attenuation& attenuation : kAttenuations) {
    if (!PayloadReadable(attenuation.position + 1)) continue;
    const unsigned v = HexByteValue(PayloadAt(attenuation.position), PayloadAt(attenuation.position + 1));
    ScreenField& field = screens.Status(device, attenuation.field);
    SetFieldText(field, v == 255 ? BoundedText<16>("N/A").view() : TenthsText(v).view());
  }

  for (const StateDigit& digit : kStateDigits) {
    if (!PayloadReadable(digit.position)) continue;
    const int k = StateDigitValue(PayloadAt(digit.position));
    for (const StateText& state : digit.states) {
      if (k < state.atLeast) continue;
      SetFieldText(screens.Status(device, digit.field), state.text);
      break;
    }
  }

  if (selectionReloadPending_) {
    screens.LoadSelection();
    selectionReloadPending_ = false;
  }
}

void Replies::DecodeUnitMaintenanceStatus(const DecodeTarget& target, std::string_view reply) {
  if (!CommonStart(reply) || !HexPayload(kUnitStatusHexDigits)) return;
  const int device = target.device.position;
  for (const Reading& reading : kReadings) {
    ScreenField& field = screens_.Status(device, reading.field);
    if (reading.position == kHpvPosition && payloadBuffer_.size() == static_cast<std::size_t>(kHpvPosition - 1)) {
      // Units without a high-power amplifier send twelve characters.
      SetFieldText(field, "N/A ");
      continue;
    }
    if (!PayloadReadable(reading.position + 1)) continue;
    const unsigned v = HexByteValue(PayloadAt(reading.position), PayloadAt(reading.position + 1));
    BoundedText<16> text;
    if (v == 255) {
      text = "N/A";
    } else if (reading.factor == 0) {
      text.Format("%lld", static_cast<long long>(static_cast<int>(v)) - 50);
    } else {
      text = TenthsText(v * reading.factor / 100);
    }
    SetFieldText(field, text.view());
  }
}

void Replies::DecodeUnitFaultStatus(const DecodeTarget& target, std::string_view reply) {
  if (!CommonStart(reply)) return;
  const int device = target.device.position;
  DecodeFaultIndicators(device, kUnitIndicators, LegacyUnitSoftware(device));
}

}  // namespace trv

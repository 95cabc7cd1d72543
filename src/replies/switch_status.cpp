// The switch unit's operating, maintenance and fault status.
#include <array>
#include <cstdio>

#include "core/baud_rates.h"
#include "replies/replies.h"
#include "screens/screens.h"

namespace trv {

namespace {

// The four switch fields, from the flag byte of the operating status.
struct SwitchFlag {
  uint8_t field;
  // Tested before setBit, so a field marked not applicable shows "N/A" whatever its set bit says.
  uint8_t notApplicableBit;
  uint8_t setBit;
  const char* whenSet;
  const char* whenClear;
};
// With flags 0x12, field 0 shows "N/A" (0x10), field 1 "AUTO" (0x02), field 2 "B" and field 3
// "MAN", since neither of their bits is set.
constexpr SwitchFlag kSwitchFlags[] = {
    {0, 0x10, 0x01, "A", "B"},
    {1, 0x20, 0x02, "AUTO", "MAN"},
    {2, 0x40, 0x04, "A", "B"},
    {3, 0x80, 0x08, "AUTO", "MAN"},
};

// Status field, payload character and unit comm/util field of each unit's
// address in the operating status.
struct UnitAddress {
  uint8_t field;
  // The first of two characters; the second is read at position + 1.
  uint8_t position;
  uint8_t unit;
};
constexpr UnitAddress kUnitAddresses[] = {{4, 3, kUnitA}, {5, 5, kUnitB}};

// The units' serial settings as the switch unit reports them: one digit each.
constexpr std::array<const char*, kBaudRateCount> kBaudTexts = [] {
  // Filled from kBaudRates in its own order, because the reported digit is used directly as the
  // index. Reordering that table changes what a digit means here.
  std::array<const char*, kBaudRateCount> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kBaudRates[i].fieldText;
  return texts;
}();
constexpr const char* kParityTexts[] = {"EV", "OD", "NO"};
struct SerialSettingDigit {
  uint8_t position;
  uint8_t unit;
  uint8_t commField;
  // The size of the span is also the limit for the digit: a value at or beyond it is ignored.
  std::span<const char* const> texts;
};
constexpr SerialSettingDigit kSerialSettingDigits[] = {
    {7, kUnitA, 1, kBaudTexts},
    {8, kUnitA, 2, kParityTexts},
    {9, kUnitB, 1, kBaudTexts},
    {10, kUnitB, 2, kParityTexts},
};

// Supply voltages: two payload characters, a factor to hundredths of tenths.
struct Voltage {
  uint8_t position;
  uint8_t field;
  unsigned factor;
};
// A reading of 200 with factor 69 gives 200 * 69 / 100 = 138 tenths, that is 13.8 V.
constexpr Voltage kSwitchVoltages[] = {{1, 6, 69}, {3, 7, 69}, {5, 8, 39}, {7, 9, 213}};

constexpr IndicatorBits kSwitchIndicators[] = {
    {10, 1, 0, 0x01},    {11, 1, 0, 0x02},    {12, 1, 0, 0x04},    {13, 2, 0, 0x01},
    {14, 2, 0x20, 0x02}, {15, 2, 0x40, 0x04}, {16, 3, 0x10, 0x01}, {17, 3, 0x20, 0x02},
    {18, 3, 0x40, 0x04}, {19, 4, 0x10, 0x01},
};

}  // namespace

// Payload characters the decoders read as hexadecimal digits.
constexpr int kOperatingHexDigits = 10;
// The last voltage starts at character 7 and takes two, so 8 covers the whole table.
constexpr int kMaintenanceHexDigits = 8;

void Replies::DecodeSwitchOperatingStatus(const DecodeTarget& target, std::string_view reply) {
  if (!CommonStart(reply) || !HexPayload(kOperatingHexDigits)) return;
  Screens& screens = screens_;

  if (PayloadReadable(2)) {
    const unsigned flags = HexByteValue(PayloadAt(1), PayloadAt(2));
    for (const SwitchFlag& flag : kSwitchFlags) {
      const char* text = (flags & flag.notApplicableBit) ? "N/A" : (flags & flag.setBit) ? flag.whenSet : flag.whenClear;
      SetFieldText(screens.Status(target.device.position, flag.field), text);
    }
  }

  for (const UnitAddress& address : kUnitAddresses) {
    if (!PayloadReadable(address.position + 1)) continue;
    const BoundedText<4> text =
        ByteToDecimalText(HexByteValue(PayloadAt(address.position), PayloadAt(address.position + 1)));
    if (SetFieldText(screens.Status(target.device.position, address.field), text.view()))
      CopyFieldText(screens.CommUtil(address.unit, kCommAddress), text.view());
  }

  for (const SerialSettingDigit& digit : kSerialSettingDigits) {
    if (!PayloadReadable(digit.position)) continue;
    const unsigned value = HexByteValue('0', PayloadAt(digit.position));
    if (value < digit.texts.size()) CopyFieldText(screens.CommUtil(digit.unit, digit.commField), digit.texts[value]);
  }

  if (selectionReloadPending_) {
    screens.LoadSelection();
    selectionReloadPending_ = false;
  }
}

void Replies::DecodeSwitchMaintenanceStatus(const DecodeTarget& target, std::string_view reply) {
  if (!CommonStart(reply) || !HexPayload(kMaintenanceHexDigits)) return;
  for (const Voltage& voltage : kSwitchVoltages) {
    if (!PayloadReadable(voltage.position + 1)) continue;
    const unsigned tenths =
        HexByteValue(PayloadAt(voltage.position), PayloadAt(voltage.position + 1)) * voltage.factor / 100;
    BoundedText<16> digits;
    digits.Format("%u", tenths);
    SetFieldText(screens_.Status(target.device.position, voltage.field), InsertDecimalPoint(digits.view()).view());
  }
}

void Replies::DecodeSwitchFaultStatus(const DecodeTarget& target, std::string_view reply) {
  if (!CommonStart(reply)) return;
  DecodeFaultIndicators(target.device.position, kSwitchIndicators, LegacySwitchSoftware());
}

}  // namespace trv

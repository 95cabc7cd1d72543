// Fault indicators: the latch rule, the legacy software versions that send
// no not-applicable bits, and the bitwise decoding of fault-status payloads.
#include <algorithm>

#include "core/settings.h"
#include "devices/device_state.h"
#include "faultlog/faults.h"
#include "replies/replies.h"
#include "screens/screens.h"

namespace trv {

namespace {

constexpr std::string_view kLegacySwitchVersions[] = {
    "316 SW_1.06",  "316 SW_1.05",  "316 SW_1.04", "316 SW_1.03", "316 SW_1.02",
    "316 SW_1.01", "316R SW_1.01", "316R SW_1.00", "316R SW_1.02",
};
constexpr std::string_view kLegacyUnitVersions[] = {"2.03", "740R SW_1.00"};

}  // namespace

void Replies::UpdateFaultIndicator(int device, int field, IndicatorState state) {
  ScreenField& indicator = screens_.Status(device, field);
  switch (state) {
    case IndicatorState::NotApplicable:
      SetFieldText(indicator, "N/A");
      break;
    case IndicatorState::Fault:
      if (indicator.value == "FLT") {
        indicator.drawn = 1;
      } else if (CopyFieldText(indicator, "FLT")) {
        indicator.drawn = 0;
        indicator.faultLatched = 1;
        faults_.AddFaultRecord(DeviceAt(device), field);
      }
      break;
    case IndicatorState::Ok: {
      const bool showsLatch =
          indicator.faultLatched == 1 && (indicator.value == "FLT" || indicator.value == "OK*");
      SetFieldText(indicator, showsLatch ? "OK*" : "OK ");
      break;
    }
  }
}

bool Replies::LegacySwitchSoftware() {
  const auto& identification = devices_.At(kSwitchUnit).Identification();
  for (std::string_view version : kLegacySwitchVersions)
    if (identification.Contains(version)) return true;
  return false;
}

bool Replies::LegacyUnitSoftware(int device) {
  if (device < 0 || device > 2) return false;
  const auto& identification = devices_.At(device).Identification();
  for (std::string_view version : kLegacyUnitVersions)
    if (identification.Contains(version)) return true;
  return false;
}

void Replies::DecodeFaultIndicators(int device, std::span<const IndicatorBits> indicators,
                                    bool legacySoftware) {
  // Every indicator byte is taken as it is, so line noise inside them cannot
  // be told from a fault; a byte inserted by the line can: the payload then
  // holds more characters than the indicators (a shorter one, from older
  // software, is read as far as it goes).
  std::size_t characters = 0;
  for (const IndicatorBits& bits : indicators) characters = std::max<std::size_t>(characters, bits.position);
  // Whole indicators followed by their line end: what follows up to the
  // end mark is text the equipment adds after the payload, not a part of it.
  if (payloadBuffer_.size() > characters + 1 && payloadBuffer_.view().substr(characters, 2) == "\r\n")
    payloadBuffer_.Truncate(characters);
  if (payloadBuffer_.size() > characters) {
    RefuseReply();
    return;
  }
  for (const IndicatorBits& bits : indicators) {
    // A character the payload does not hold tells nothing about its faults.
    if (!PayloadReadable(bits.position)) continue;
    const unsigned code = static_cast<unsigned char>(PayloadAt(bits.position));
    if (bits.notApplicableMask != 0 && (code & bits.notApplicableMask) != 0 && !legacySoftware)
      UpdateFaultIndicator(device, bits.field, IndicatorState::NotApplicable);
    else if ((code & bits.faultMask) != 0)
      UpdateFaultIndicator(device, bits.field, IndicatorState::Fault);
    else
      UpdateFaultIndicator(device, bits.field, IndicatorState::Ok);
  }
}

}  // namespace trv

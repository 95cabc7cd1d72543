// The text of each fault indicator, by device and status field.
#include "faultlog/faults.h"

namespace trv {

namespace {

// The switch unit's indicators are its status fields 10 to 19; a unit's are
// its fields 13 to 25. Each row has thirteen places.
constexpr int kSwitchFirstField = 10;
constexpr int kUnitFirstField = 13;
constexpr int kPlaces = 13;

constexpr const char* kSwitchTexts[kPlaces] = {
    "XVA:  Input Power Unit A",      "XVB:  Input Power Unit B",
    "P05:  Internal +5 volt power",  "P32:  Internal +32 volt power",
    "ULA:  Uplink Fault on Unit A",  "ULB:  Uplink Fault on Unit B",
    "ULS:  Uplink Switch Ambiguity", "DLA:  Downlink Fault on Unit A",
    "DLB:  Downlink Fault on Unit B", "DLS:  Downlink Switch Ambiguity",
    "", "", "",
};

constexpr const char* kUnitTexts[kPlaces] = {
    "RST:  Unit experienced a Restart", " UL:  Uplink Fault",
    " DL:  Downlink Fault",             "PS5:  Internal +5 volt power",
    "P12:  Internal +12 volt power",    "HPA:  High Power Amplifier fault",
    "LNA:  Low Noise Amplifier fault",  "ULD:  Up Conv. LO Lock Detect",
    "UTM:  Up Conv. LO Tuning Monitor", "DLD:  Dn Conv. LO Lock Detect",
    "DTM:  Dn Conv. LO Tuning Monitor", "ILD:  IF LO Lock Detect",
    "ITM:  IF LO Tuning Monitor",
};

}  // namespace

const char* FaultTextOf(int device, int field) {
  const bool switchUnit = device == 0;
  const int place = field - (switchUnit ? kSwitchFirstField : kUnitFirstField);
  if (device < 0 || device > 2 || place < 0 || place >= kPlaces) return "";
  return switchUnit ? kSwitchTexts[place] : kUnitTexts[place];
}

}  // namespace trv

// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

// An empty braced return value-initialises the result, so this reader and HexWordValue give 0
// whatever characters they are passed, and SetFieldText gives false without reading the text or
// touching the field.
unsigned HexByteValue(char first, char second) { return {}; }
unsigned HexWordValue(char d1, char d2, char d3, char d4) { return {}; }
BoundedText<4> ByteToDecimalText(unsigned value) { return {}; }
BoundedText<16> InsertDecimalPoint(std::string_view digits) { return {}; }
bool SetFieldText(ScreenField& field, std::string_view text) { return {}; }
void Replies::DispatchReply() { }
void Replies::PollBranch() { }
void Replies::TerminalBranch() { }
// The status decoders pass the reply to CommonStart, so their calls do not resolve to this
// parameterless body.
bool Replies::CommonStart() { return false; }
void Replies::UpdateFaultIndicator(int device, int field, IndicatorState state) { }
// DecodeSwitchFaultStatus hands this result to DecodeFaultIndicators as its third argument, which
// is therefore false for each reply it decodes.
bool Replies::LegacySwitchSoftware() { return false; }
bool Replies::LegacyUnitSoftware(int device) { return false; }
void Replies::DecodeSwitchOperatingStatus() { }
void Replies::DecodeSwitchMaintenanceStatus() { }
void Replies::DecodeSwitchFaultStatus() { }
void Replies::DecodeUnitOperatingStatus() { }
void Replies::DecodeUnitMaintenanceStatus() { }
void Replies::DecodeUnitFaultStatus() { }
void Replies::DecodeSwitchIdentification() { }
void Replies::DecodeUnitIdentification() { }
void Replies::DecodePreselects() { }
void Replies::DecodeStoredPrograms() { }
void Replies::DecodeAddress() { }
void Replies::DecodeCommValue() { }
void Replies::DecodeLockMode() { }
void Replies::DecodeOptionalValue() { }

}  // namespace trv

// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

// The bodies from here on do nothing: a call returns with the selection, buffers, field tables and
// screen unchanged. None is inline, so a program can link only one definition of each member.
void Screens::LoadSelection() { }
void Screens::PlaceCursorOnSelectedField() { }
void Screens::BlankSelectedField() { }
void Screens::BlankSelectedFieldByWidth() { }
void Screens::InvalidateScreenFields() { }
void Screens::StoreEditedValue() { }
void Screens::ClearFaultLatches() { }
// Both overloads discard their text, so nothing reaches the screen through them and the text
// colour and cursor stay put.
void Screens::WriteAt(int row, int column, std::string_view text, int colour) { }
void Screens::WriteAt(int row, int column, std::string_view text) { }
void Screens::DrawScreenFrame(const char* title, int titleColumn) { }
void Screens::DrawUnitBanners() { }
void Screens::DrawKeyLegend() { }
void Screens::DrawNotInUseColumns() { }
void Screens::ShowStatusScreen() { }
void Screens::DrawSwitchUnitStatus() { }
void Screens::DrawUnitAStatus() { }
void Screens::DrawUnitBStatus() { }
void Screens::ShowPreselectScreen() { }
void Screens::DrawUnitAPreselects() { }
void Screens::DrawUnitBPreselects() { }
void Screens::ShowCommUtilScreen() { }
void Screens::DrawSwitchUnitComm() { }
void Screens::DrawUnitAComm() { }
void Screens::DrawUnitBComm() { }
void Screens::DrawCommOfDevice(int device) { }

}  // namespace trv

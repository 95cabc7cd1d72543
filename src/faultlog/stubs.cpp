// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

// Bodies that return at once and leave the fault records, the screen and the save state untouched.
// FaultTextOf returns a null pointer, which is what empty braces make of a const char*, so a
// caller must test it before reading text.
const char* FaultTextOf(int device, int field) { return {}; }
void Faults::AddFaultRecord() { }
void Faults::LoadFaultLog() { }
void Faults::SaveFaultLog() { }
void Faults::CountFaults() { }
void Faults::DeleteFaultRecord(Ring::iterator record) { }
void Faults::ClearFaultLog() { }
void Faults::ShowFaultLogScreen() { }
void Faults::SelectNewerFault() { }
void Faults::SelectOlderFault() { }
void Faults::ClearSelectedFault() { }
void Faults::ClearAllFaults() { }
void Faults::DrawFaultLogFrame() { }
void Faults::DrawFaultLogBoxes() { }
void Faults::DrawFaultList() { }
void Faults::DrawFaultLine(int number, const FaultRecord& record) { }
void Faults::HighlightSelectedFault() { }
void Faults::UnhighlightSelectedFault() { }

}  // namespace trv

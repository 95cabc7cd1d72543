// The fault log: fault records, their ring and file, and the fault log screen.
#pragma once

#include <list>

#include "core/bounded_text.h"

namespace trv {

struct Console;

struct FaultRecord {
  BoundedText<9> date;        // "03/05/96"
  BoundedText<9> time;        // "14:07:09"
  BoundedText<8> equipment;   // "QBX", "Unit A", "Unit B"
  BoundedText<34> faultText;  // a FaultTextTable entry
};

// The fault text of a device (0..2) and status field, or "" when none.
const char* FaultTextOf(int device, int field);

class Faults {
 public:
  explicit Faults(Console& console) : c_(console) {}

  // The ring, oldest first; end() plays the part of the fixed head element.
  using Ring = std::list<FaultRecord>;
  Ring FaultLog;
  Ring::iterator CurrentFault = FaultLog.end();
  int FaultCount = 0;
  int TopFault = 0;
  int SelectedFault = 0;

  // ---- Records and file ----
  void AddFaultRecord();
  void LoadFaultLog();
  void SaveFaultLog();
  void CountFaults();
  void DeleteFaultRecord(Ring::iterator record);
  void ClearFaultLog();

  // ---- Fault log screen ----
  void ShowFaultLogScreen();
  void SelectNewerFault();
  void SelectOlderFault();
  void ClearSelectedFault();
  void ClearAllFaults();
  void DrawFaultLogFrame();
  void DrawFaultLogBoxes();
  void DrawFaultList();
  void DrawFaultLine(int number, const FaultRecord& record);
  void HighlightSelectedFault();
  void UnhighlightSelectedFault();

 private:
  Console& c_;
};

}  // namespace trv

// The fault log: fault records, their ring and file, and the fault log screen.
#pragma once

#include <list>
#include <string>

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
  // False when the file could not be written; the records stay in memory,
  // the failure is noted (SaveFailure) and shown until a save succeeds.
  bool SaveFaultLog();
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

  // ---- A save that failed ----
  // The last failure: the file message with the path and the system's
  // reason; empty once a save has succeeded.
  std::string SaveFailure;
  bool SaveFailing() const { return !SaveFailure.empty(); }
  void NoteSaveFailure(const char* message, const std::string& path, int error);
  void NoteSaveSuccess();
  // Keeps the failure on the screen (row 29, in the fault colour) while it
  // lasts, also after a screen is drawn anew; called at every main loop pass.
  void ShowSaveFailure();

 private:
  Console& c_;
  bool saveNoticeShown_ = false;
};

}  // namespace trv

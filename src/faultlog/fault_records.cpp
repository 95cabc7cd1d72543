// Fault records: adding, counting and deleting them in the log.
#include <new>

#include "core/console.h"

namespace trv {

namespace {

const char* EquipmentOf(int requestType) {
  switch (requestType) {
    case 4: return "QBX";
    case 8: return "Unit A";
    case 12: return "Unit B";
    default: return "";
  }
}

}  // namespace

void Faults::AddFaultRecord() {
  // New records always go after the newest one, wherever the fault log
  // screen left its selection, so the log and its file stay in the order the
  // faults happened.
  Ring::iterator record;
  try {
    record = FaultLog.emplace(FaultLog.end());
  } catch (const std::bad_alloc&) {
    return;  // the fault is not logged; the indicator still shows it
  }
  CurrentFault = record;
  const TimeOfDay now = c_.platform.clock.Now();
  record->date.Format("%02d/%02d/%02d", now.month % 100, now.day % 100, now.year % 100);
  record->time.Format("%02d:%02d:%02d", now.hour % 100, now.minute % 100, now.second % 100);
  record->equipment = EquipmentOf(c_.link.RequestType);
  record->faultText = FaultTextOf(c_.poll.PollDevice, c_.replies.FaultFieldIndex);
  c_.station.FaultRecorded(*record, c_.poll.PollDevice, c_.replies.FaultFieldIndex);
  SaveFaultLog();
}

void Faults::CountFaults() { FaultCount = static_cast<int>(FaultLog.size()); }

void Faults::DeleteFaultRecord(Ring::iterator record) {
  if (record == FaultLog.end()) return;  // the head holds no fault
  if (CurrentFault == record) CurrentFault = FaultLog.end();
  FaultLog.erase(record);
}

void Faults::ClearFaultLog() {
  FaultLog.clear();
  CurrentFault = FaultLog.end();
  FaultCount = 0;
}

}  // namespace trv

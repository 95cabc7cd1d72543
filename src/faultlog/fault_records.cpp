// Fault records: adding, counting and deleting them in the log.
#include <algorithm>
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
  FaultRecord record;
  const TimeOfDay now = c_.platform.clock.Now();
  record.date.Format("%02d/%02d/%02d", now.month % 100, now.day % 100, now.year % 100);
  record.time.Format("%02d:%02d:%02d", now.hour % 100, now.minute % 100, now.second % 100);
  record.equipment = EquipmentOf(c_.link.RequestType);
  record.faultText = FaultTextOf(c_.poll.PollDevice, c_.replies.FaultFieldIndex);
  std::string line = LineOf(record);
  if (Loading()) {
    // Kept until the file has been read; then it follows the file's
    // records and is written (FinishLoading).
    try {
      FaultLog.AppendLine(line);
    } catch (const std::bad_alloc&) {
      return;
    }
    writer_.SetMark(++addedTotal_);
    c_.station.FaultRecorded(record, c_.poll.PollDevice, c_.replies.FaultFieldIndex);
    return;
  }
  try {
    if (FaultLog.size() >= MaxFaultRecords && !archivePending_ && !archiveInFlight_) ArchiveOldestRecords();
    FaultLog.AppendLine(line);
  } catch (const std::bad_alloc&) {
    return;  // the fault is not logged; the indicator still shows it
  }
  CurrentFault = FaultLog.size();
  writer_.SetMark(++addedTotal_);
  c_.station.FaultRecorded(record, c_.poll.PollDevice, c_.replies.FaultFieldIndex);
  if (rewriteNeeded_) {
    SaveFaultLog();
  } else {
    line += "\r\n";  // a last line the file holds without its end is ended first
    writer_.Append(FileTarget(), std::move(line), FaultLog.size());
    CheckSaves();
  }
}

void Faults::ArchiveOldestRecords() {
  const std::size_t count = std::min(std::max<std::size_t>(ArchivedAtOnce, 1), FaultLog.size());
  archiveSnapshot_ = FaultLog.TakeSnapshotOfOldest(count);
  FaultLog.DropOldest(count);
  archivePending_ = true;
  rewriteNeeded_ = true;  // the save goes through the archive first
}

void Faults::CountFaults() { FaultCount = static_cast<int>(FaultLog.size()); }

void Faults::DeleteFaultRecord(std::size_t position) {
  if (position == 0 || position > FaultLog.size()) return;  // the head holds no fault
  if (CurrentFault == position) CurrentFault = 0;
  else if (CurrentFault > position) --CurrentFault;
  FaultLog.Erase(position - 1);
  rewriteNeeded_ = true;
}

void Faults::ClearFaultLog() {
  FaultLog.clear();
  CurrentFault = 0;
  FaultCount = 0;
  rewriteNeeded_ = true;
}

}  // namespace trv

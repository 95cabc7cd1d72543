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
  record.equipment = EquipmentOf(c_.link.RequestType());
  record.faultText = FaultTextOf(c_.poll.PollDevice, c_.replies.FaultFieldIndex());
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
    c_.station.FaultRecorded(record, c_.poll.PollDevice, c_.replies.FaultFieldIndex());
    return;
  }
  try {
    if (FaultLog.size() >= MaxFaultRecords && pendingMoves_.empty() && movesInFlight_.empty())
      ArchiveOldestRecords();
    FaultLog.AppendLine(line);
  } catch (const std::bad_alloc&) {
    return;  // the fault is not logged; the indicator still shows it
  }
  CurrentFault = FaultLog.size();
  writer_.SetMark(++addedTotal_);
  c_.station.FaultRecorded(record, c_.poll.PollDevice, c_.replies.FaultFieldIndex());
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
  PendingMove move;
  move.records = FaultLog.TakeSnapshotOfOldest(count);
  if (!rewriteNeeded_) move.moved = {{0, count}};  // the file is the list
  pendingMoves_.push_back(std::move(move));
  FaultLog.DropOldest(count);
  rewriteNeeded_ = true;  // the save goes through the archive first
}

void Faults::CountFaults() { FaultCount = static_cast<int>(FaultLog.size()); }

bool Faults::FilePositionsKnown() const {
  if (!rewriteNeeded_) return true;  // the file is the list
  if (pendingMoves_.empty()) return false;
  for (const PendingMove& move : pendingMoves_)
    if (move.moved.empty() || move.archiveSize) return false;
  return true;  // the file as last written, less the queued deletions
}

void Faults::QueueMove(FaultList::Snapshot records, std::size_t from, std::size_t to) {
  // The file still holds the records queued before: a list position
  // counts them in to become a position in the file.
  std::vector<std::size_t> queued;
  for (const PendingMove& move : pendingMoves_)
    for (const auto& [a, b] : move.moved)
      for (std::size_t i = a; i < b; ++i) queued.push_back(i);
  std::sort(queued.begin(), queued.end());
  PendingMove move;
  move.records = std::move(records);
  std::size_t q = 0, file = 0, list = 0;
  // Walk the file's positions, skipping the queued ones.
  while (list < to) {
    if (q < queued.size() && queued[q] == file) {
      ++q;
      ++file;
      continue;
    }
    if (list >= from) {
      if (!move.moved.empty() && move.moved.back().second == file) ++move.moved.back().second;
      else move.moved.emplace_back(file, file + 1);
    }
    ++list;
    ++file;
  }
  pendingMoves_.push_back(std::move(move));
  rewriteNeeded_ = true;  // the file follows at the next save
}

void Faults::DeleteFaultRecord(std::size_t position) {
  if (position == 0 || position > FaultLog.size()) return;  // the head holds no fault
  // The file must be one whose positions are known first.
  if (!FilePositionsKnown()) SaveFaultLog();
  FaultList removed;
  removed.AppendLine(FaultLog.LineAt(position - 1));
  if (CurrentFault == position) CurrentFault = 0;
  else if (CurrentFault > position) --CurrentFault;
  FaultLog.Erase(position - 1);
  QueueMove(removed.TakeSnapshot(), position - 1, position);
}

void Faults::ClearFaultLog() {
  const std::size_t records = FaultLog.size();
  if (records > 0) {
    if (!FilePositionsKnown()) SaveFaultLog();
    FaultList::Snapshot all = FaultLog.TakeSnapshot();
    FaultLog.clear();
    QueueMove(std::move(all), 0, records);
  }
  CurrentFault = 0;
  FaultCount = 0;
  rewriteNeeded_ = true;
}

}  // namespace trv

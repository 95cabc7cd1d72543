// Fault records: adding, counting and deleting them in the log.
#include <algorithm>
#include <new>

#include "faultlog/faults.h"

namespace trv {

void Faults::AddFaultRecord(const Device& device, int field) {
  // New records always go after the newest one, wherever the fault log
  // screen left its selection, so the log and its file stay in the order the
  // faults happened.
  FaultRecord record;
  const TimeOfDay now = platform_.clock.Now();
  record.date.Format("%02d/%02d/%02d", now.month % 100, now.day % 100, now.year % 100);
  record.time.Format("%02d:%02d:%02d", now.hour % 100, now.minute % 100, now.second % 100);
  // Both from the device the decoded reply was for, never from what the
  // line or the scheduler moved on to since.
  record.equipment = device.name;
  record.faultText = FaultTextOf(device, field);
  Append(record, &device, field);
}

void Faults::AddRecord(const FaultRecord& record) { Append(record, nullptr, 0); }

void Faults::Append(const FaultRecord& record, const Device* device, int field) {
  std::string line = LineOf(record);
  if (Loading()) {
    // Kept until the file has been read; then it follows the file's
    // records and is written (FinishLoading).
    try {
      faultLog_.AppendLine(line);
    } catch (const std::bad_alloc&) {
      return;
    }
    writer_.SetMark(++addedTotal_);
    if (device != nullptr && hooks_.recorded) hooks_.recorded(record, device->position, field);
    return;
  }
  try {
    if (faultLog_.size() >= maxFaultRecords_ && pendingMoves_.empty() && movesInFlight_.empty())
      ArchiveOldestRecords();
    faultLog_.AppendLine(line);
  } catch (const std::bad_alloc&) {
    return;  // the fault is not logged; the indicator still shows it
  }
  currentFault_ = faultLog_.size();
  writer_.SetMark(++addedTotal_);
  if (device != nullptr && hooks_.recorded) hooks_.recorded(record, device->position, field);
  if (rewriteNeeded_) {
    SaveFaultLog();
  } else {
    line += "\r\n";  // a last line the file holds without its end is ended first
    writer_.Append(FileTarget(), std::move(line), faultLog_.size());
    CheckSaves();
  }
}

void Faults::ArchiveOldestRecords() {
  const std::size_t count = std::min(std::max<std::size_t>(archivedAtOnce_, 1), faultLog_.size());
  PendingMove move;
  move.records = faultLog_.TakeSnapshotOfOldest(count);
  if (!rewriteNeeded_) move.moved = {{0, count}};  // the file is the list
  pendingMoves_.push_back(std::move(move));
  faultLog_.DropOldest(count);
  rewriteNeeded_ = true;  // the save goes through the archive first
}

void Faults::CountFaults() { faultCount_ = static_cast<int>(faultLog_.size()); }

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
  if (position == 0 || position > faultLog_.size()) return;  // the head holds no fault
  // The file must be one whose positions are known first.
  if (!FilePositionsKnown()) SaveFaultLog();
  FaultList removed;
  removed.AppendLine(faultLog_.LineAt(position - 1));
  if (currentFault_ == position)
    currentFault_ = 0;
  else if (currentFault_ > position)
    --currentFault_;
  faultLog_.Erase(position - 1);
  QueueMove(removed.TakeSnapshot(), position - 1, position);
}

void Faults::ClearFaultLog() {
  const std::size_t records = faultLog_.size();
  if (records > 0) {
    if (!FilePositionsKnown()) SaveFaultLog();
    FaultList::Snapshot all = faultLog_.TakeSnapshot();
    faultLog_.clear();
    QueueMove(std::move(all), 0, records);
  }
  currentFault_ = 0;
  faultCount_ = 0;
  rewriteNeeded_ = true;
}

}  // namespace trv

#include "faultlog/fault_list.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace trv {

namespace {

std::string_view LineIn(const std::vector<FaultList::Block>& blocks, uint32_t start) {
  const char* p = blocks[start / FaultList::kBlockBytes].get() + start % FaultList::kBlockBytes;
  return {p + 1, static_cast<unsigned char>(*p)};
}

// The first blocks are small, so that a short log costs little; from the
// ninth on they have the full size.
std::size_t BlockSize(std::size_t index) {
  return index >= 8 ? FaultList::kBlockBytes : FaultList::kFirstBlockBytes << index;
}

}  // namespace

std::string LineOf(const FaultRecord& r) {
  std::string line;
  line.reserve(r.date.size() + r.time.size() + r.equipment.size() + r.faultText.size() + 3);
  line.append(r.date.view()).append(1, '\t').append(r.time.view()).append(1, '\t');
  line.append(r.equipment.view()).append(1, '\t').append(r.faultText.view());
  return line;
}

FaultRecord RecordOfLine(std::string_view line) {
  FaultRecord r;
  auto next = [&line]() {
    const std::size_t tab = line.find('\t');
    std::string_view field = line.substr(0, tab);
    line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    return field;
  };
  r.date = next();
  r.time = next();
  r.equipment = next();
  r.faultText = next();
  return r;
}

std::string_view FaultList::Snapshot::LineAt(std::size_t index) const { return LineIn(blocks, starts[index]); }

std::string_view FaultList::LineAt(std::size_t index) const { return LineIn(blocks_, starts_[index]); }

FaultRecord FaultList::At(std::size_t index) const { return RecordOfLine(LineAt(index)); }

void FaultList::push_back(const FaultRecord& record) { AppendLine(LineOf(record)); }

void FaultList::AppendLine(std::string_view line) {
  if (line.size() > 255) line = line.substr(0, 255);
  const std::size_t need = line.size() + 1;
  if (starts_.size() == starts_.capacity()) starts_.reserve(starts_.size() + starts_.size() / 2 + 64);
  if (lastBlockUsed_ + need > lastBlockSize_) {
    if (blocks_.size() * kBlockBytes >= UINT32_MAX - kBlockBytes) throw std::bad_alloc();
    const std::size_t size = BlockSize(blocks_.size());
    blocks_.push_back(Block(new char[size]));
    lastBlockSize_ = size;
    lastBlockUsed_ = 0;
  }
  char* p = blocks_.back().get() + lastBlockUsed_;
  *p = static_cast<char>(line.size());
  std::memcpy(p + 1, line.data(), line.size());
  starts_.push_back(static_cast<uint32_t>((blocks_.size() - 1) * kBlockBytes + lastBlockUsed_));
  lastBlockUsed_ += need;
}

void FaultList::Erase(std::size_t index) {
  if (index < starts_.size()) starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(index));
  if (starts_.empty()) clear();  // nothing refers to the blocks any more
}

void FaultList::DropOldest(std::size_t count) {
  if (count >= size()) {
    clear();
    return;
  }
  FaultList kept;
  kept.Reserve(size() - count);
  for (std::size_t i = count; i < size(); ++i) kept.AppendLine(LineAt(i));
  *this = std::move(kept);
}

void FaultList::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  starts_.clear();
  starts_.shrink_to_fit();
  lastBlockUsed_ = 0;
  lastBlockSize_ = 0;
}

void FaultList::Reserve(std::size_t records) { starts_.reserve(starts_.size() + records); }

FaultList::Snapshot FaultList::TakeSnapshot() const { return Snapshot{blocks_, starts_}; }

FaultList::Snapshot FaultList::TakeSnapshotOfOldest(std::size_t count) const {
  count = std::min(count, size());
  return Snapshot{blocks_, std::vector<uint32_t>(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(count))};
}

std::size_t FaultList::MemoryBytes() const {
  std::size_t bytes = starts_.capacity() * sizeof(uint32_t);
  for (std::size_t i = 0; i < blocks_.size(); ++i) bytes += BlockSize(i);
  return bytes;
}

}  // namespace trv

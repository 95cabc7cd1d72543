#include "faultlog/fault_list.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace trv {

namespace {

using Block = FaultList::Block;
using IndexChunk = FaultList::IndexChunk;
constexpr std::size_t kChunk = FaultList::kIndexChunk;

std::string_view LineIn(const std::vector<Block>& blocks, uint32_t start) {
  const char* p = blocks[start / FaultList::kBlockBytes].get() + start % FaultList::kBlockBytes;
  return {p + 1, static_cast<unsigned char>(*p)};
}

uint32_t StartIn(const std::vector<IndexChunk>& chunks, std::size_t place) {
  return chunks[place / kChunk][place % kChunk];
}

// The first blocks are small, so that a short log costs little; from the
// ninth on they have the full size.
std::size_t BlockSize(std::size_t number) {
  return number >= 8 ? FaultList::kBlockBytes : FaultList::kFirstBlockBytes << number;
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

std::string_view FaultList::Snapshot::LineAt(std::size_t index) const {
  return LineIn(blocks, StartIn(chunks, first + index));
}

uint32_t FaultList::StartAt(std::size_t index) const { return StartIn(chunks_, first_ + index); }

std::string_view FaultList::LineAt(std::size_t index) const { return LineIn(blocks_, StartAt(index)); }

FaultRecord FaultList::At(std::size_t index) const { return RecordOfLine(LineAt(index)); }

void FaultList::push_back(const FaultRecord& record) { AppendLine(LineOf(record)); }

uint32_t* FaultList::OwnChunk(std::size_t chunk) {
  IndexChunk& c = chunks_[chunk];
  // A snapshot that lets go meanwhile on the writer's thread only makes
  // this copy needless, never wrong.
  if (c.use_count() > 1) {
    IndexChunk copy(new uint32_t[kChunk]);
    std::copy(c.get(), c.get() + kChunk, copy.get());
    c = std::move(copy);
  }
  return c.get();
}

void FaultList::AppendLine(std::string_view line) {
  if (line.size() > 255) line = line.substr(0, 255);
  const std::size_t need = line.size() + 1;
  const std::size_t place = first_ + size_;
  // Everything that can fail comes before the list changes.
  if (place / kChunk == chunks_.size()) {
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back(IndexChunk(new uint32_t[kChunk]));
  }
  if (lastBlockUsed_ + need > lastBlockSize_) {
    if (nextBlock_ - firstBlock_ >= blockSlots_) throw std::bad_alloc();  // every slot holds live text
    const std::size_t slot = nextBlock_ % blockSlots_;
    if (slot == blocks_.size()) blocks_.emplace_back();
    const std::size_t size = BlockSize(nextBlock_);
    blocks_[slot] = Block(new char[size]);
    ++nextBlock_;
    lastBlockSize_ = size;
    lastBlockUsed_ = 0;
  }
  const std::size_t slot = (nextBlock_ - 1) % blockSlots_;
  char* p = blocks_[slot].get() + lastBlockUsed_;
  *p = static_cast<char>(line.size());
  std::memcpy(p + 1, line.data(), line.size());
  // A place past every snapshot's end: written without copying the chunk.
  chunks_[place / kChunk][place % kChunk] = static_cast<uint32_t>(slot * kBlockBytes + lastBlockUsed_);
  ++size_;
  lastBlockUsed_ += need;
}

void FaultList::Erase(std::size_t index) {
  if (index >= size_) return;
  // Every chunk from the record's on changes (the last too, where the next
  // record will go), so none of them may be shared from here on.
  const std::size_t end = first_ + size_;
  for (std::size_t chunk = (first_ + index) / kChunk; chunk <= (end - 1) / kChunk; ++chunk) OwnChunk(chunk);
  // The later starts move down one place, chunk by chunk.
  for (std::size_t place = first_ + index; place + 1 < end;) {
    const std::size_t chunk = place / kChunk;
    uint32_t* c = chunks_[chunk].get();
    const std::size_t chunkEnd = std::min(end, (chunk + 1) * kChunk);
    std::copy(c + place % kChunk + 1, c + (chunkEnd - chunk * kChunk), c + place % kChunk);
    if (chunkEnd == end) break;
    c[kChunk - 1] = StartIn(chunks_, chunkEnd);
    place = chunkEnd;
  }
  --size_;
  if (size_ == 0) clear();  // nothing refers to the blocks any more
  else if ((first_ + size_) % kChunk == 0) chunks_.pop_back();
}

void FaultList::DropOldest(std::size_t count) {
  if (count >= size_) {
    clear();
    return;
  }
  first_ += count;
  size_ -= count;
  const std::size_t unused = first_ / kChunk;
  chunks_.erase(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(unused));
  first_ -= unused * kChunk;
  // The blocks before the new oldest record's hold nothing the list shows.
  const std::size_t slot = StartAt(0) / kBlockBytes;
  const std::size_t number = firstBlock_ + (slot + blockSlots_ - firstBlock_ % blockSlots_) % blockSlots_;
  for (; firstBlock_ < number; ++firstBlock_) blocks_[firstBlock_ % blockSlots_].reset();
}

void FaultList::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  chunks_.clear();
  chunks_.shrink_to_fit();
  firstBlock_ = nextBlock_ = 0;
  lastBlockUsed_ = 0;
  lastBlockSize_ = 0;
  first_ = size_ = 0;
}

FaultList::Snapshot FaultList::TakeSnapshot() const { return Snapshot{blocks_, chunks_, first_, size_}; }

FaultList::Snapshot FaultList::TakeSnapshotOfOldest(std::size_t count) const {
  count = std::min(count, size_);
  const std::size_t chunks = (first_ + count + kChunk - 1) / kChunk;
  return Snapshot{blocks_, std::vector<IndexChunk>(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(chunks)),
                  first_, count};
}

std::size_t FaultList::MemoryBytes() const {
  std::size_t bytes = chunks_.size() * kChunk * sizeof(uint32_t);
  for (std::size_t n = firstBlock_; n < nextBlock_; ++n) bytes += BlockSize(n);
  return bytes;
}

}  // namespace trv

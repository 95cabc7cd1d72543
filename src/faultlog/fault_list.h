// The records of the fault log, kept as their text.
//
// A record is stored as the line the file holds for it, without the line
// end: date, tab, time, tab, equipment, tab, fault text. The lines lie one
// after another in large blocks, each behind a length byte, and the list's
// index keeps where each one begins: a record costs its text and five
// bytes. Blocks are never changed once a line is in them (deleting a record
// only drops its place), and the index lies in chunks that are copied
// before a deletion changes one a snapshot shares: a snapshot for the file
// writer then costs a few hundred pointers, not a copy of the text or the
// index. Dropping the oldest records lets go of the blocks and chunks
// before the new oldest one, without touching the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bounded_text.h"

namespace trv {

struct FaultRecord {
  BoundedText<9> date;        // "03/05/96"
  BoundedText<9> time;        // "14:07:09"
  BoundedText<8> equipment;   // "QBX", "Unit A", "Unit B"
  BoundedText<34> faultText;  // a FaultTextTable entry
};

// The file's line of a record (without the line end).
std::string LineOf(const FaultRecord& record);

class FaultList {
 public:
  // A line lies in the block in slot b at offset o < kBlockBytes; its start
  // is kept as b * kBlockBytes + o. Blocks are numbered as they are made
  // and take the slots in turn, so that numbers go on growing however
  // often the oldest records are dropped: 4096 slots of 1 MB fill the 32
  // bits of a start, and the text alive at once may reach 4 GB.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  static constexpr std::size_t kFirstBlockBytes = std::size_t{1} << 12;
  static constexpr std::size_t kBlockSlots = std::size_t{1} << 12;
  static constexpr std::size_t kIndexChunk = std::size_t{1} << 14;  // starts per chunk
  using Block = std::shared_ptr<char[]>;
  using IndexChunk = std::shared_ptr<uint32_t[]>;

  // The list as it was at one moment, for writing it out elsewhere. It
  // shares the list's blocks and chunks: the list only ever writes where no
  // snapshot reads (past a snapshot's end, or in a chunk it copied first).
  struct Snapshot {
    std::vector<Block> blocks;  // by slot
    std::vector<IndexChunk> chunks;
    std::size_t first = 0;  // the oldest record's place in chunks[0]
    std::size_t count = 0;
    std::size_t size() const { return count; }
    std::string_view LineAt(std::size_t index) const;
  };

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = FaultRecord;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = FaultRecord;
    const_iterator(const FaultList* list, std::size_t index) : list_(list), index_(index) {}
    FaultRecord operator*() const { return list_->At(index_); }
    const_iterator& operator++() { ++index_; return *this; }
    bool operator==(const const_iterator& o) const { return index_ == o.index_; }
    bool operator!=(const const_iterator& o) const { return index_ != o.index_; }

   private:
    const FaultList* list_;
    std::size_t index_;
  };

  // blockSlots below kBlockSlots: the slots wrap sooner (tests).
  explicit FaultList(std::size_t blockSlots = kBlockSlots) : blockSlots_(blockSlots) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Records by index from 0 (the oldest).
  std::string_view LineAt(std::size_t index) const;
  FaultRecord At(std::size_t index) const;
  FaultRecord front() const { return At(0); }
  FaultRecord back() const { return At(size() - 1); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Appends a record; may throw std::bad_alloc (the list is then unchanged).
  void push_back(const FaultRecord& record);
  // Appends a line already in the stored form (at most 255 characters).
  void AppendLine(std::string_view line);
  void Erase(std::size_t index);
  // Drops the count oldest records. The blocks and index chunks that only
  // they used are let go (their memory goes once no snapshot holds them);
  // the other records stay where they are.
  void DropOldest(std::size_t count);
  void clear();
  Snapshot TakeSnapshot() const;
  // The oldest count records only.
  Snapshot TakeSnapshotOfOldest(std::size_t count) const;
  // Bytes held (blocks and index), for the figures.
  std::size_t MemoryBytes() const;

 private:
  uint32_t StartAt(std::size_t index) const;
  // Index chunk number chunk, to write in: copied first when a snapshot
  // shares it.
  uint32_t* OwnChunk(std::size_t chunk);

  std::size_t blockSlots_;
  std::vector<Block> blocks_;     // by slot: number % blockSlots_
  std::size_t firstBlock_ = 0;    // number of the oldest block still held
  std::size_t nextBlock_ = 0;     // number the next block gets
  std::size_t lastBlockUsed_ = 0;
  std::size_t lastBlockSize_ = 0;  // 0: no block yet
  std::vector<IndexChunk> chunks_;
  std::size_t first_ = 0;  // the oldest record's place in chunks_[0]
  std::size_t size_ = 0;
};

// Splits a stored line into its four fields.
FaultRecord RecordOfLine(std::string_view line);

}  // namespace trv

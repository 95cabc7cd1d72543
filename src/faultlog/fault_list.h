// The records of the fault log, kept as their text.
//
// A record is stored as the line the file holds for it, without the line
// end: date, tab, time, tab, equipment, tab, fault text. The lines lie one
// after another in large blocks, each behind a length byte, and the list
// keeps where each one begins: a record costs its text and five bytes.
// Blocks are never changed once a line is in them (deleting a record only
// drops its place), so a snapshot for the file writer shares them instead
// of copying the text.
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
  // A line lies in block b at offset o < kBlockBytes; its start is kept as
  // b * kBlockBytes + o.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  static constexpr std::size_t kFirstBlockBytes = std::size_t{1} << 12;
  using Block = std::shared_ptr<char[]>;

  // The list as it was at one moment, for writing it out elsewhere.
  struct Snapshot {
    std::vector<Block> blocks;
    std::vector<uint32_t> starts;
    std::size_t size() const { return starts.size(); }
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

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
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
  // Drops the count oldest records; the others are copied to new blocks,
  // so that the memory of the dropped ones goes (once no snapshot holds it).
  void DropOldest(std::size_t count);
  void clear();
  // Room for about that many more records, so that loading does not grow
  // the index again and again.
  void Reserve(std::size_t records);
  Snapshot TakeSnapshot() const;
  // The oldest count records only.
  Snapshot TakeSnapshotOfOldest(std::size_t count) const;
  // Bytes held (blocks and index), for the figures.
  std::size_t MemoryBytes() const;

 private:
  std::vector<Block> blocks_;
  std::size_t lastBlockUsed_ = 0;
  std::size_t lastBlockSize_ = 0;  // 0: no block yet
  std::vector<uint32_t> starts_;             // block * kBlockBytes + offset of each length byte
};

// Splits a stored line into its four fields.
FaultRecord RecordOfLine(std::string_view line);

}  // namespace trv

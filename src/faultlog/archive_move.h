// Moving records from trv_lk.flt to the archive trv_lk.arc so that a crash
// at any moment neither loses nor doubles one.
//
// A move appends the records to the archive and then replaces trv_lk.flt
// by a file without them. Before the append a small durable note,
// trv_lk.mov, says what is being moved: the archive's size before the
// append, which records of trv_lk.flt (by position), and what trv_lk.flt
// will be once the move is done (its size and a hash of its text). The note
// goes once the new trv_lk.flt is in place.
//
// A start that finds a note finishes the move before the log is loaded: a
// trv_lk.flt that is already the new one needs nothing more; otherwise the
// archive's text after the noted size is compared with the noted records
// of trv_lk.flt, a line cut by the crash is taken off again, the records
// that had not reached the archive are appended, and trv_lk.flt is written
// without the records the archive now holds. Nothing is appended twice,
// and a record leaves trv_lk.flt only once the archive holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data_file.h"

namespace trv {

// Positions [from, to) of records in trv_lk.flt, counted from 0 (the
// oldest), as the file was before the move.
using MoveRanges = std::vector<std::pair<std::size_t, std::size_t>>;

struct ArchiveMoveNote {
  uint64_t archiveSize = 0;  // trv_lk.arc's size before the move
  // The oldest records of trv_lk.flt, as many as reached the archive (a
  // start that reads an over-long log moves them as it reads).
  bool oldest = false;
  MoveRanges moved;
  bool logKnown = false;  // what trv_lk.flt is once the move is done:
  uint64_t logSize = 0;
  uint64_t logHash = 0;
};

// A checksum (zlib's CRC-32) over text given in any number of pieces: with
// the size it tells the log's file the move was to leave from any other.
class TextHash {
 public:
  void Add(std::string_view text);
  uint64_t Value() const { return value_; }

 private:
  uint64_t value_ = 0;
};

std::filesystem::path MoveNotePath(const std::filesystem::path& folder);
std::string MoveNoteText(const ArchiveMoveNote& note);
std::optional<ArchiveMoveNote> ReadMoveNoteText(std::string_view text);
// Writes the note durably (a whole file, synced, renamed into place); false
// with why set when it cannot.
bool WriteMoveNote(const std::filesystem::path& folder, const ArchiveMoveNote& note, const FileSync& sync,
                   std::string& why);
void RemoveMoveNote(const std::filesystem::path& folder, const FileSync& sync);
bool MoveNoteExists(const std::filesystem::path& folder);
// The size of a file (0 when missing).
uint64_t FileSizeOf(const std::filesystem::path& path);

struct MoveRecovery {
  bool noteFound = false;
  std::size_t appended = 0;  // records the archive took only now
  std::size_t removed = 0;   // records taken out of trv_lk.flt
  std::string problem;       // what could not be done, naming the file
};

// Finishes a move a crash left half done (see above); nothing without a note.
MoveRecovery FinishArchiveMove(const std::filesystem::path& folder, const FileSync& sync = nullptr);

}  // namespace trv

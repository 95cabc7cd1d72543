// Reading the text of trv_lk.flt into the list, in blocks of any size.
//
// The file is read in large blocks; this turns them into records exactly as
// a reader of lines in pieces of at most 128 characters does: each piece a
// record of its own, split at tabs as a tokenizer does (leading tabs
// skipped, a run of tabs one separator), each field cut to its record
// field, text after a NUL ignored. A last line without its line feed was
// cut short by a crash in the middle of an append and is dropped.
#pragma once

#include <string>
#include <string_view>

#include "faultlog/fault_list.h"

namespace trv {

class FaultFileParser {
 public:
  explicit FaultFileParser(FaultList& list) : list_(list) {}
  // The next bytes of the file; may throw std::bad_alloc.
  void Feed(std::string_view bytes);
  // The end of the file; true when an unfinished last line was dropped.
  bool Finish();

 private:
  void AddLine(std::string_view line);

  FaultList& list_;
  std::string carry_;    // the start of a line that the last block cut
  std::string scratch_;  // the stored form of one piece
};

// The file's text of records [from, to) of a snapshot, appended to out.
void AppendFileText(const FaultList::Snapshot& snapshot, std::size_t from, std::size_t to, std::string& out);

}  // namespace trv

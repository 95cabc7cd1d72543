// Reading the text of trv_lk.flt into the list, in blocks of any size.
//
// The file is read in large blocks; this turns them into records exactly as
// a reader of lines in pieces of at most 128 characters does: each piece a
// record of its own, split at tabs as a tokenizer does (leading tabs
// skipped, a run of tabs one separator), each field cut to its record
// field, text after a NUL ignored. A last line without its line feed (a
// file closed by hand or by another tool, or an append cut short by a
// crash) is read the same way: its text is a record like any other.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "faultlog/fault_list.h"

namespace trv {

class FaultFileParser {
 public:
  explicit FaultFileParser(FaultList& list) : list_(list) {}
  // makeRoom is called before a record is added to a list that holds limit
  // records already; it may drop some, or leave the list as it is.
  void WhenFull(std::size_t limit, std::function<void()> makeRoom) {
    limit_ = limit;
    makeRoom_ = std::move(makeRoom);
  }
  // The next bytes of the file; may throw std::bad_alloc.
  void Feed(std::string_view bytes);
  // The end of the file. Returns what the file's last line lacks of its
  // line end ("\r\n", "\n" after a lone carriage return, or "" when it
  // is complete), for the next append to put first.
  std::string_view Finish();

 private:
  void AddLine(std::string_view line, bool ended);

  FaultList& list_;
  std::size_t limit_ = 0;
  std::function<void()> makeRoom_;
  std::string carry_;    // the start of a line that the last block cut
  std::string scratch_;  // the stored form of one piece
};

// The file's text of records [from, to) of a snapshot, appended to out.
void AppendFileText(const FaultList::Snapshot& snapshot, std::size_t from, std::size_t to, std::string& out);

}  // namespace trv

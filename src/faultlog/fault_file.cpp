// The fault log's file, trv_lk.flt: one tab-separated line per record,
// oldest first.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/console.h"
#include "core/fatal_error.h"

namespace trv {

namespace {

constexpr const char* kFileName = "trv_lk.flt";
// Lines are read in pieces of at most this many characters; each piece is a
// record of its own.
constexpr std::size_t kPieceLength = 128;

// Splits a piece at tabs the way a tokenizer does: leading tabs are
// skipped and a run of tabs counts as one separator.
void FillFromPiece(FaultRecord& record, std::string_view piece) {
  std::size_t token = 0;
  std::size_t pos = 0;
  while (token < 4) {
    while (pos < piece.size() && piece[pos] == '\t') ++pos;
    if (pos >= piece.size()) break;
    std::size_t end = piece.find('\t', pos);
    if (end == std::string_view::npos) end = piece.size();
    std::string_view text = piece.substr(pos, end - pos);
    switch (token) {
      case 0: record.date = text; break;
      case 1: record.time = text; break;
      case 2: record.equipment = text; break;
      default: record.faultText = text; break;
    }
    ++token;
    pos = end;
  }
}

}  // namespace

void Faults::LoadFaultLog() {
  const std::string path = (c_.platform.dataDir / kFileName).string();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return;  // no log yet: start empty, no message

  std::string piece;
  bool previousWasCut = false;  // the last piece filled up before its line ended
  for (;;) {
    piece.clear();
    int ch = 0;
    while (piece.size() < kPieceLength && (ch = std::fgetc(file)) != EOF) {
      piece.push_back(static_cast<char>(ch));
      if (ch == '\n') break;
    }
    if (piece.empty()) break;
    const bool endsLine = piece.back() == '\n';
    std::string_view text(piece);
    if (endsLine) text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r' && endsLine) text.remove_suffix(1);
    // The bare line end of a line that was read in full pieces carries no
    // record of its own.
    const bool onlyLineEnd = previousWasCut && endsLine && text.empty();
    previousWasCut = !endsLine;
    if (onlyLineEnd) continue;
    // Text after a NUL byte is not part of the record's text.
    text = text.substr(0, text.find('\0'));
    try {
      Ring::iterator record = FaultLog.emplace(FaultLog.end());
      CurrentFault = record;
      FillFromPiece(*record, text);
    } catch (const std::bad_alloc&) {
      std::fclose(file);
      FatalError("out of memory");
    }
  }
  if (std::fclose(file) != 0) FileError("Cannot close TRV_LK70.FLT", path, errno);
}

bool Faults::SaveFaultLog() {
  const std::filesystem::path path = c_.platform.dataDir / kFileName;
  AtomicFile out(path, c_.platform.failFileWritesAfterBytes);
  if (!out.Open()) {
    NoteSaveFailure("Cannot open TRV_LK70.FLT for writing", path.string(), errno);
    return false;
  }
  std::string line;
  for (const FaultRecord& r : FaultLog) {
    line.assign(r.date.view());
    line += '\t';
    line += r.time.view();
    line += '\t';
    line += r.equipment.view();
    line += '\t';
    line += r.faultText.view();
    line += "\r\n";
    if (!out.Write(line)) break;
  }
  // A failed save leaves the previous complete file in place.
  if (!out.Commit()) {
    NoteSaveFailure("Cannot close TRV_LK70.FLT", path.string(), errno);
    return false;
  }
  NoteSaveSuccess();
  return true;
}

}  // namespace trv

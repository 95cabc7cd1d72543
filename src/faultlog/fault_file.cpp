// The fault log's file, trv_lk.flt: one tab-separated line per record,
// oldest first.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/data_file.h"
#include "core/fatal_error.h"

namespace trv {

namespace {

constexpr const char* kFileName = "trv_lk.flt";
// Lines are read in pieces of at most this many characters; each piece is a
// record of its own.
constexpr std::size_t kPieceLength = 128;
// The file is read in blocks of this size.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
// A typical line, for sizing the list's index before loading.
constexpr std::size_t kTypicalLineBytes = 50;

// The stored line of a piece: split at tabs the way a tokenizer does
// (leading tabs skipped, a run of tabs one separator, text after the fourth
// field ignored), each field cut to its record field.
void StoredLineOfPiece(std::string_view piece, std::string& line) {
  static constexpr std::size_t kFieldLimits[4] = {8, 8, 7, 33};
  line.clear();
  std::size_t pos = 0;
  for (std::size_t token = 0; token < 4; ++token) {
    if (token > 0) line += '\t';
    while (pos < piece.size() && piece[pos] == '\t') ++pos;
    std::size_t end = piece.find('\t', pos);
    if (end == std::string_view::npos) end = piece.size();
    line.append(piece.substr(pos, std::min(end - pos, kFieldLimits[token])));
    pos = end;
  }
}

// Adds the records of one complete line (its bytes up to and including the
// line feed) the way a reader of 128-character pieces sees it.
void AddLine(FaultList& list, std::string_view line, std::string& scratch) {
  bool previousWasCut = false;  // the last piece filled up before its line ended
  while (!line.empty()) {
    const std::string_view piece = line.substr(0, kPieceLength);
    line.remove_prefix(piece.size());
    const bool endsLine = line.empty();
    std::string_view text = piece;
    if (endsLine) text.remove_suffix(1);  // the line feed
    if (endsLine && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    // The bare line end of a line that was read in full pieces carries no
    // record of its own.
    const bool onlyLineEnd = previousWasCut && endsLine && text.empty();
    previousWasCut = !endsLine;
    if (onlyLineEnd) continue;
    // Text after a NUL byte is not part of the record's text.
    if (const void* nul = std::memchr(text.data(), '\0', text.size()))
      text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    StoredLineOfPiece(text, scratch);
    list.AppendLine(scratch);
  }
}

}  // namespace

FaultFileWriter::Target Faults::FileTarget() const {
  return {c_.platform.dataDir / kFileName, c_.platform.failFileWritesAfterBytes};
}

void Faults::LoadFaultLog() {
  if (c_.platform.backgroundFileWrites) writer_.StartBackground();
  const std::filesystem::path path = c_.platform.dataDir / kFileName;
  DataFileOpening opening = OpenDataFileForReading(path);
  if (opening.state == DataFileState::kRefused) FatalError(opening.refusal);
  if (opening.state == DataFileState::kMissing) {
    rewriteNeeded_ = true;  // the first save creates the file whole
    return;                 // no log yet: start empty, no message
  }
  const int fd = opening.fd;
  rewriteNeeded_ = false;
  struct stat st{};
  if (fstat(fd, &st) == 0 && st.st_size > 0)
    FaultLog.Reserve(static_cast<std::size_t>(st.st_size) / kTypicalLineBytes + 1);

  // Whole lines are taken from each block; the unfinished end of a block
  // moves to the front of the buffer for the next read.
  std::unique_ptr<char[]> buffer;
  try {
    buffer.reset(new char[kReadBlock + kPieceLength]);
  } catch (const std::bad_alloc&) {
    close(fd);
    FatalError("out of memory");
  }
  std::size_t held = 0;
  std::string scratch;
  bool readFailed = false;
  std::string longLine;  // a line longer than a block, gathered whole
  for (;;) {
    const ssize_t n = read(fd, buffer.get() + held, kReadBlock - held);
    if (n < 0) {
      if (errno == EINTR) continue;
      readFailed = true;
      break;
    }
    if (n == 0) break;
    held += static_cast<std::size_t>(n);
    std::size_t start = 0;
    try {
      for (;;) {
        const void* lf = std::memchr(buffer.get() + start, '\n', held - start);
        if (lf == nullptr) break;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer.get()) + 1;
        std::string_view line(buffer.get() + start, end - start);
        if (!longLine.empty()) {
          longLine.append(line);
          AddLine(FaultLog, longLine, scratch);
          longLine.clear();
        } else {
          AddLine(FaultLog, line, scratch);
        }
        start = end;
      }
      if (start == 0 && held == kReadBlock) {
        longLine.append(buffer.get(), held);  // no line end in a whole block
        held = 0;
        continue;
      }
    } catch (const std::bad_alloc&) {
      close(fd);
      FatalError("out of memory");
    }
    std::memmove(buffer.get(), buffer.get() + start, held - start);
    held -= start;
  }
  // Whatever follows the last line feed is a line cut short by a crash in
  // the middle of an append: it was never recorded whole, so it is dropped
  // and the next save writes the file without it.
  if (held > 0 || !longLine.empty()) rewriteNeeded_ = true;
  CurrentFault = FaultLog.size();
  if (close(fd) != 0 || readFailed) FatalError("Cannot close TRV_LK70.FLT");
}

void Faults::SaveFaultLog() {
  if (c_.platform.backgroundFileWrites) writer_.StartBackground();
  writer_.Rewrite(FileTarget(), FaultLog.TakeSnapshot());
  rewriteNeeded_ = false;
  CheckSaves();
}

void Faults::SaveFaultLogAtExit() {
  if (rewriteNeeded_) SaveFaultLog();
  writer_.WaitUntilIdle();
  CheckSaves();
}

void Faults::CheckSaves() {
  if (!writer_.HasOutcomes()) return;
  for (const FaultFileOutcome& outcome : writer_.TakeOutcomes()) HandleOutcome(outcome);
}

void Faults::HandleOutcome(const FaultFileOutcome& outcome) {
  if (outcome.ok) return;
  // The file may now lack records the list holds: the next save writes it
  // whole.
  rewriteNeeded_ = true;
  FatalError(outcome.message);
}

}  // namespace trv

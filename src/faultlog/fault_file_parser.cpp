#include "faultlog/fault_file_parser.h"

#include <algorithm>
#include <cstring>

namespace trv {

namespace {

// Lines are read in pieces of at most this many characters; each piece is a
// record of its own.
constexpr std::size_t kPieceLength = 128;

// The stored line of a piece, each field cut to its record field.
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

}  // namespace

void FaultFileParser::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
    if (lf == nullptr) {
      carry_.append(bytes);
      return;
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    if (carry_.empty()) {
      AddLine(bytes.substr(0, length), true);
    } else {
      carry_.append(bytes.substr(0, length));
      AddLine(carry_, true);
      carry_.clear();
    }
    bytes.remove_prefix(length);
  }
}

std::string_view FaultFileParser::Finish() {
  if (carry_.empty()) return "";
  const bool carriageReturn = carry_.back() == '\r';
  AddLine(carry_, false);
  carry_.clear();
  return carriageReturn ? "\n" : "\r\n";
}

// One line, its line feed included when ended. The line end is taken off
// the whole line before it is cut into pieces: a carriage return that falls
// at the end of a piece is then never part of a record, and an unended last
// line reads the same before and after its line end is written, whatever its
// length.
void FaultFileParser::AddLine(std::string_view line, bool ended) {
  if (ended) line.remove_suffix(1);  // the line feed
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  bool first = true;
  while (first || !line.empty()) {
    first = false;
    std::string_view text = line.substr(0, kPieceLength);
    line.remove_prefix(text.size());
    // Text after a NUL byte is not part of the record's text.
    if (const void* nul = std::memchr(text.data(), '\0', text.size()))
      text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    StoredLineOfPiece(text, scratch_);
    if (makeRoom_ && list_.size() >= limit_) makeRoom_();
    list_.AppendLine(scratch_);
  }
}

void AppendFileText(const FaultList::Snapshot& snapshot, std::size_t from, std::size_t to, std::string& out) {
  for (std::size_t i = from; i < to; ++i) {
    out.append(snapshot.LineAt(i));
    out.append("\r\n");
  }
}

}  // namespace trv

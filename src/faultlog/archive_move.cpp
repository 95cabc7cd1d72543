/*
 * Finishes a move of records from trv_lk.flt to trv_lk.arc that was interrupted, using a note kept
 * in the same folder. The note holds the archive's size before the move, the positions of the
 * records in the log and, when known, the size and hash of the log the move was to leave. It must
 * be written before the archive grows, because FinishArchiveMove takes what lies past the noted
 * size as the move's own. Recovery completes the archive first, then rewrites the log, and removes
 * the note last, so that a failure in between leaves the note for another try.
 */
#include "faultlog/archive_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/atomic_file.h"
#include "faultlog/fault_file_parser.h"
#include "faultlog/fault_list.h"
#include "faultlog/file_append.h"

namespace trv {

namespace {

constexpr const char* kNoteName = "trv_lk.mov";
constexpr const char* kLogName = "trv_lk.flt";
constexpr const char* kArchiveName = "trv_lk.arc";
// Reading goes through a heap buffer of this size (1 MiB), and lines are gathered up to it before
// a write, so one system call serves many records.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
// A longer file under the note's name counts as unreadable, which bounds the memory it can take.
constexpr std::size_t kNoteLimit = 1 << 20;

// A failure that set no errno arrives as 0, which strerror would word as a success; EIO is
// reported instead.
std::string SystemReason(int error) { return std::strerror(error != 0 ? error : EIO); }

// Reads a whole small file; false when it is missing or cannot be read.
bool ReadSmallFile(const std::filesystem::path& path, std::string& text) {
  DataFileOpening opening = OpenDataFileForReading(path);
  if (opening.state != DataFileState::kOpened) return false;
  char block[4096];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(opening.fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file and a negative count is an error, so only the first leaves ok
    // true.
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text.append(block, static_cast<std::size_t>(n));
    if (text.size() > kNoteLimit) {
      ok = false;
      break;
    }
  }
  close(opening.fd);
  return ok;
}

// Gives nothing for an empty text, one of more than 20 characters, or any character outside the
// base. Hexadecimal letters must be lower case, as MoveNoteText writes them.
std::optional<uint64_t> NumberOf(std::string_view text, int base) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (char ch : text) {
    int digit;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    else if (base == 16 && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    else return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  return value;
}

// The whole lines of an archive's tail (without their line ends) and the
// length of a last line without its line feed.
void SplitTail(std::string_view tail, std::vector<std::string_view>& lines, std::size_t& partial) {
  // The lines are views into the tail's own storage, so the caller must keep that text unchanged
  // while it uses them.
  while (!tail.empty()) {
    const std::size_t lf = tail.find('\n');
    if (lf == std::string_view::npos) break;
    std::string_view line = tail.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    tail.remove_prefix(lf + 1);
  }
  // "A\r\nB\r\nC" gives the lines A and B and a partial length of 1.
  partial = tail.size();
}

}  // namespace

void TextHash::Add(std::string_view text) {
  // The previous value is the starting point of the next call, so a file fed block by block hashes
  // the same as one fed whole.
  value_ = crc32_z(static_cast<uLong>(value_), reinterpret_cast<const Bytef*>(text.data()), text.size());
}

std::filesystem::path MoveNotePath(const std::filesystem::path& folder) { return folder / kNoteName; }

// An archive of 1200 bytes, the range 3 to 7, and a log of 800 bytes with hash 0x1a2b give the
// lines "archive_size = 1200", "moved = 3-7", "log_size = 800" and "log_hash = 00001a2b". The end
// of a range is not part of it: 3-7 means records 3, 4, 5 and 6.
std::string MoveNoteText(const ArchiveMoveNote& note) {
  std::string text = "archive_size = " + std::to_string(note.archiveSize) + "\r\nmoved =";
  if (note.oldest) text += " oldest";
  for (const auto& [from, to] : note.moved) text += " " + std::to_string(from) + "-" + std::to_string(to);
  text += "\r\n";
  if (note.logKnown) {
    char hash[32];
    std::snprintf(hash, sizeof hash, "%08" PRIx64, note.logHash);
    text += "log_size = " + std::to_string(note.logSize) + "\r\nlog_hash = " + hash + "\r\n";
  }
  return text;
}

std::optional<ArchiveMoveNote> ReadMoveNoteText(std::string_view text) {
  ArchiveMoveNote note;
  bool archive = false, moved = false, size = false, hash = false;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A "moved =" line without ranges has no space after the sign and yields no key here, which is
    // why that line is recognized by its first seven characters instead. Lines with an unknown key
    // are passed over.
    const std::size_t equals = line.find(" = ");
    const std::string_view key = line.substr(0, equals == std::string_view::npos ? 0 : equals);
    std::string_view value = equals == std::string_view::npos ? "" : line.substr(equals + 3);
    if (key == "archive_size") {
      const auto n = NumberOf(value, 10);
      if (!n) return std::nullopt;
      note.archiveSize = *n;
      archive = true;
    } else if (line.substr(0, 7) == "moved =") {
      value = line.substr(7);
      moved = true;
      while (!value.empty()) {
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        // The last word has no space after it; min turns the npos of find into the remaining
        // length.
        const std::size_t end = std::min(value.find(' '), value.size());
        const std::string_view word = value.substr(0, end);
        value.remove_prefix(end);
        if (word.empty()) continue;
        if (word == "oldest") {
          note.oldest = true;
          continue;
        }
        const std::size_t dash = word.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        const auto from = NumberOf(word.substr(0, dash), 10);
        const auto to = NumberOf(word.substr(dash + 1), 10);
        // Equal ends are accepted as an empty range; a reversed one makes the whole note invalid.
        if (!from || !to || *from > *to) return std::nullopt;
        note.moved.emplace_back(static_cast<std::size_t>(*from), static_cast<std::size_t>(*to));
      }
    } else if (key == "log_size") {
      const auto n = NumberOf(value, 10);
      if (!n) return std::nullopt;
      note.logSize = *n;
      size = true;
    } else if (key == "log_hash") {
      const auto n = NumberOf(value, 16);
      if (!n) return std::nullopt;
      note.logHash = *n;
      hash = true;
    }
  }
  // The archive size and the moved list are required. The two log values come together or not at
  // all, so half a pair is refused.
  if (!archive || !moved || size != hash) return std::nullopt;
  note.logKnown = size;
  return note;
}

bool WriteMoveNote(const std::filesystem::path& folder, const ArchiveMoveNote& note, const FileSync& sync,
                   std::string& why) {
  const std::filesystem::path path = MoveNotePath(folder);
  AtomicFile file(path, -1, sync);
  // Cleared so that an error left by an earlier call is not reported as the reason of this
  // failure.
  errno = 0;
  if (!file.Open() || !file.Write(MoveNoteText(note)) || !file.Commit()) {
    why = !file.Refusal().empty() ? file.Refusal()
                                  : "Cannot write " + std::string(kNoteName) + ": " + path.string() + ": " +
                                        SystemReason(errno);
    return false;
  }
  return true;
}

void RemoveMoveNote(const std::filesystem::path& folder, const FileSync& sync) {
  // Syncing the folder makes the removal last; without it a power cut could bring the note back.
  if (unlink(MoveNotePath(folder).c_str()) == 0) SyncFolder(folder, sync);
}

bool MoveNoteExists(const std::filesystem::path& folder) {
  struct stat st{};
  // lstat looks at the name itself, so a symbolic link that leads nowhere still counts as a note.
  return lstat(MoveNotePath(folder).c_str(), &st) == 0;
}

uint64_t FileSizeOf(const std::filesystem::path& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// An empty problem means that no note was there or that the move was settled. Most failures past
// the reading of the note return early and leave it in place.
MoveRecovery FinishArchiveMove(const std::filesystem::path& folder, const FileSync& sync) {
  MoveRecovery r;
  std::string noteText;
  if (!ReadSmallFile(MoveNotePath(folder), noteText)) {
    // No note is the ordinary case and reports nothing. One that exists but could not be read is
    // reported and kept.
    r.noteFound = MoveNoteExists(folder);
    if (r.noteFound) r.problem = std::string(kNoteName) + " cannot be read; the archive move it noted is left as it is";
    return r;
  }
  r.noteFound = true;
  const std::optional<ArchiveMoveNote> parsed = ReadMoveNoteText(noteText);
  if (!parsed) {
    r.problem = std::string(kNoteName) + " is not a move note; it is removed and the files are left as they are";
    RemoveMoveNote(folder, sync);
    return r;
  }
  const ArchiveMoveNote& note = *parsed;
  const std::filesystem::path logPath = folder / kLogName;
  const std::filesystem::path archivePath = folder / kArchiveName;

  try {
    // The log's file: its records, and whether it is already the one the
    // move was to leave.
    FaultList log;
    TextHash hash;
    uint64_t logSize = 0;
    {
      DataFileOpening opening = OpenDataFileForReading(logPath);
      if (opening.state == DataFileState::kRefused) {
        r.problem = opening.refusal;
        return r;
      }
      if (opening.state == DataFileState::kOpened) {
        FaultFileParser parser(log);
        std::unique_ptr<char[]> block(new char[kReadBlock]);
        for (;;) {
          const ssize_t n = read(opening.fd, block.get(), kReadBlock);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) {
            // The reason is taken before close, which may change errno.
            r.problem = "cannot read " + logPath.string() + ": " + SystemReason(errno);
            close(opening.fd);
            return r;
          }
          if (n == 0) break;
          const std::string_view bytes(block.get(), static_cast<std::size_t>(n));
          // The hash covers the bytes as they stand in the file, line ends included, not the
          // parsed records.
          hash.Add(bytes);
          logSize += static_cast<uint64_t>(n);
          parser.Feed(bytes);
        }
        parser.Finish();
        close(opening.fd);
      }
    }
    // Without the log values in the note this shortcut is not open, and the archive's lines have
    // to tell how far the move came.
    if (note.logKnown && logSize == note.logSize && hash.Value() == note.logHash) {
      // The new file is in place: the archive was synced before it was.
      RemoveMoveNote(folder, sync);
      return r;
    }

    // The records being moved, in the order the archive takes them (the
    // order of the noted ranges, which never overlap).
    std::vector<std::size_t> positions;
    // The note does not say how many of the oldest records were to go, so every record is a
    // candidate and the archive's tail shows how many went.
    if (note.oldest) {
      for (std::size_t i = 0; i < log.size(); ++i) positions.push_back(i);
    }
    for (const auto& [from, to] : note.moved)
      for (std::size_t i = from; i < std::min(to, log.size()); ++i) positions.push_back(i);

    // What the archive took after the noted size.
    std::string tail;
    uint64_t archiveSize = 0;
    // A line feed here means that the archive ended with a whole line, which also holds for one
    // that was empty before the move.
    char before = '\n';
    {
      const int fd = open(archivePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        struct stat st{};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
          archiveSize = static_cast<uint64_t>(st.st_size);
          if (archiveSize > note.archiveSize) {
            tail.resize(static_cast<std::size_t>(archiveSize - note.archiveSize));
            std::size_t got = 0;
            while (got < tail.size()) {
              // pread may deliver less than was asked, so each round goes on from what has been
              // read.
              const ssize_t n = pread(fd, tail.data() + got, tail.size() - got,
                                      static_cast<off_t>(note.archiveSize + got));
              if (n < 0 && errno == EINTR) continue;
              if (n <= 0) break;
              got += static_cast<std::size_t>(n);
            }
            tail.resize(got);
          }
          if (note.archiveSize > 0 && note.archiveSize <= archiveSize &&
              pread(fd, &before, 1, static_cast<off_t>(note.archiveSize - 1)) != 1)
            before = '\n';
        }
        close(fd);
      }
    }
    std::string_view rest = tail;
    // The line end the append owed an unended last line comes first.
    if (before != '\n') {
      // If the archive ended in "abc", the tail begins with "\r\n"; if it ended in "abc\r", only
      // "\n" was owed. Left in, that line end would be compared as an empty line with the first
      // record.
      if (before == '\r' && rest.substr(0, 1) == "\n") rest.remove_prefix(1);
      else if (rest.substr(0, 2) == "\r\n") rest.remove_prefix(2);
    }
    std::vector<std::string_view> lines;
    std::size_t partial = 0;
    SplitTail(rest, lines, partial);

    // With positions 0, 1 and 5 and a tail that holds records 0 and 1, matched becomes 2.
    std::size_t matched = 0;
    while (matched < lines.size() && matched < positions.size() && lines[matched] == log.LineAt(positions[matched]))
      ++matched;
    std::vector<bool> remove(log.size(), false);
    std::vector<std::size_t> toAppend;
    // True when the tail agrees with the move as far as either of them reaches. A line that
    // differs before that leads to the other branch.
    if (matched == lines.size() || matched == positions.size()) {
      for (std::size_t i = 0; i < matched; ++i) remove[positions[i]] = true;
      // A move of named records is finished; the oldest records a start
      // was moving are moved again, as far as needed, by the next load.
      if (!note.oldest)
        for (std::size_t i = matched; i < positions.size(); ++i) {
          // In the example above record 5 is still owed: it is appended, and records 0, 1 and 5
          // all leave the log.
          toAppend.push_back(positions[i]);
          remove[positions[i]] = true;
        }
    } else {
      // trv_lk.flt was not the file the move was made from: what the
      // archive holds leaves it, in order, and nothing else.
      std::size_t next = 0;
      // Each archive line takes out at most one record, so equal records are not all lost. For a
      // log A, B, C, B and a tail B, B, the second and fourth go; for a single B, only the second.
      for (std::size_t i = 0; i < log.size() && next < lines.size(); ++i)
        if (log.LineAt(i) == lines[next]) {
          remove[i] = true;
          ++next;
        }
    }

    // A line the crash cut is the move's own: it goes, and its record is
    // appended whole (or was never more than in memory).
    if (partial > 0) {
      const int fd = open(archivePath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
      // An archive of 1000 bytes with a cut line of 12 is shortened to 988, and synced before
      // anything is appended behind it.
      if (fd < 0 || ftruncate(fd, static_cast<off_t>(archiveSize - partial)) != 0 || SyncFile(fd, sync) != 0) {
        r.problem = "Cannot close trv_lk.arc: " + archivePath.string() + ": " + SystemReason(errno);
        if (fd >= 0) close(fd);
        return r;
      }
      close(fd);
    }
    if (!toAppend.empty()) {
      const FaultFileWriter::Target target{archivePath, -1, nullptr, sync};
      FileAppend archive(target);
      bool ok = archive.Open();
      std::string text;
      for (std::size_t i = 0; ok && i < toAppend.size(); ++i) {
        text.append(log.LineAt(toAppend[i]));
        text.append("\r\n");
        // The second condition writes out the last records, which seldom fill a block.
        if (text.size() >= kReadBlock || i + 1 == toAppend.size()) {
          ok = archive.Write(text);
          text.clear();
        }
      }
      // Finish stands first in the condition so that it runs even when Open or a Write has failed.
      if (!archive.Finish() || !ok) {
        r.problem = archive.Failure();
        return r;  // the note stays: the next start tries again
      }
      r.appended = toAppend.size();
    }
    std::size_t removed = 0;
    for (bool gone : remove) removed += gone ? 1 : 0;
    if (removed > 0) {
      // The log is replaced only after the archive holds the records. A crash before the commit
      // leaves them in both files, and the next run finds them in the tail and just removes them
      // here.
      AtomicFile out(logPath, -1, sync);
      bool ok = out.Open();
      std::string text;
      for (std::size_t i = 0; ok && i < log.size(); ++i) {
        if (remove[i]) continue;
        text.append(log.LineAt(i));
        text.append("\r\n");
        if (text.size() >= kReadBlock) {
          ok = out.Write(text);
          text.clear();
        }
      }
      // Writes what was gathered since the last full block.
      if (ok) ok = out.Write(text);
      if (!ok || !out.Commit()) {
        r.problem = out.Refusal().empty()
                        ? "Cannot close TRV_LK70.FLT: " + logPath.string() + ": " + SystemReason(errno)
                        : out.Refusal();
        return r;  // the note stays: the next start tries again
      }
      r.removed = removed;
    }
  } catch (const std::bad_alloc&) {
    // The note is kept here too, so the move can be taken up again.
    r.problem = "out of memory while finishing the archive move";
    return r;
  }
  // Reached only when both files are done, since the note is what a repeated attempt depends on.
  RemoveMoveNote(folder, sync);
  return r;
}

}  // namespace trv

// Reading the fault history of a folder while a console may be writing it.
//
// The console appends whole lines to trv_lk.flt, replaces it whole by a
// rename, and moves old records to trv_lk.arc by appending them there first
// and then renaming a trv_lk.flt without them into place. So both files are
// opened first and then looked at again by name: when the archive has grown
// or trv_lk.flt is another file than the one opened, the pair is opened
// again. The pair held open is then the history of one moment: the archive
// up to the length it had, the log's file as it was (a rename leaves the
// open file as it is) and the records appended to it since. A last line
// without its line end is a record, as the console reads it, unless the
// file grows meanwhile: then it was a line still being appended, and the
// rest of it is read.
//
// Records are read in blocks, cut into the records the console would make
// of them (a long line in pieces of 128 characters), filtered and written
// one after another; only the aligned text form reads the pair twice, the
// first time for its column widths.
#include "faultlog/fault_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "core/data_file.h"
#include "platform/system_log/escaped_text.h"
#include "faultlog/fault_history_rows.h"

namespace trv {

namespace {

constexpr const char* kArchiveName = "trv_lk.arc";
constexpr const char* kLogName = "trv_lk.flt";
constexpr std::size_t kReadBlock = std::size_t{1} << 18;
// The console reads its file's lines in pieces of at most this many
// characters, each piece a record of its own.
constexpr std::size_t kPieceLength = 128;
// A console rewriting its file again and again cannot hold the reader for
// ever: after this many openings the last pair is read (each file one the
// console wrote whole).
constexpr int kOpenAttempts = 8;
constexpr off_t kNoLimit = -1;

// One file of the pair, held open.
struct HeldFile {
  std::filesystem::path path;
  int fd = -1;  // -1: no such file, no records
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;  // when opened
  HeldFile() = default;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  // The file's name still names the file held (and, with sameSize, at the
  // length it had).
  bool StillNamed(bool sameSize) const {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) return fd < 0 && errno == ENOENT;
    return fd >= 0 && st.st_dev == device && st.st_ino == inode && (!sameSize || st.st_size == size);
  }
};

// Opens the file of path; an error text (naming it) when it cannot be read.
std::string Open(const std::filesystem::path& path, HeldFile& file) {
  file.Close();
  file.path = path;
  DataFileOpening opening = OpenDataFileForReading(path);
  if (opening.state == DataFileState::kRefused) return opening.refusal;
  if (opening.state == DataFileState::kMissing) {
    if (opening.error == ENOENT) return {};
    return "cannot read " + path.string() + ": " + std::strerror(opening.error);
  }
  struct stat st{};
  if (fstat(opening.fd, &st) != 0) {
    const int error = errno;
    close(opening.fd);
    return "cannot read " + path.string() + ": " + std::strerror(error);
  }
  file.fd = opening.fd;
  file.device = st.st_dev;
  file.inode = st.st_ino;
  file.size = st.st_size;
  return {};
}

// Calls each(text) for every record of one line (its line feed included
// when ended), as the console's reader makes them.
template <typename Each>
void ForEachRecordOfLine(std::string_view line, bool ended, Each&& each) {
  bool previousWasCut = false;  // the last piece filled up before its line ended
  while (!line.empty()) {
    std::string_view text = line.substr(0, kPieceLength);
    line.remove_prefix(text.size());
    const bool endsLine = line.empty();
    if (endsLine && ended) text.remove_suffix(1);  // the line feed
    if (endsLine && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    // The bare line end of a line that was read in full pieces carries no
    // record of its own.
    const bool onlyLineEnd = previousWasCut && endsLine && text.empty();
    previousWasCut = !endsLine;
    if (onlyLineEnd) continue;
    // Text after a NUL byte is not part of the record's text.
    if (const void* nul = std::memchr(text.data(), '\0', text.size()))
      text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    each(text);
  }
}

// Reads file from its start up to limit bytes (kNoLimit: to its end, then
// following a last line that is still growing), calling each(text) for
// every record; keep(false) from each stops the reading. Returns the
// length read through *read and an error text when reading fails.
template <typename Each>
std::string ReadRecords(const HeldFile& file, off_t limit, char* buffer, off_t* read, Each&& each) {
  *read = 0;
  if (file.fd < 0) return {};
  std::string carry;  // the start of a line that the last block cut
  off_t offset = 0;
  bool going = true;
  auto line = [&](std::string_view text, bool ended) {
    ForEachRecordOfLine(text, ended, [&](std::string_view record) {
      if (going) going = each(record);
    });
  };
  for (;;) {
    std::size_t want = kReadBlock;
    if (limit != kNoLimit) want = static_cast<std::size_t>(std::min<off_t>(limit - offset, kReadBlock));
    ssize_t n = 0;
    if (want > 0) n = pread(file.fd, buffer, want, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "cannot read " + file.path.string() + ": " + std::strerror(errno);
    if (n == 0 && !carry.empty() && limit == kNoLimit) {
      // An unended last line: still being appended when the file has grown.
      struct stat st{};
      if (fstat(file.fd, &st) == 0 && st.st_size > offset) continue;
    }
    if (n == 0) break;
    offset += n;
    std::string_view bytes(buffer, static_cast<std::size_t>(n));
    while (!bytes.empty() && going) {
      const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
      if (lf == nullptr) {
        carry.append(bytes);
        break;
      }
      const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
      if (carry.empty()) {
        line(bytes.substr(0, length), true);
      } else {
        carry.append(bytes.substr(0, length));
        line(carry, true);
        carry.clear();
      }
      bytes.remove_prefix(length);
    }
    if (!going) break;
  }
  if (going && !carry.empty()) line(carry, false);
  *read = offset;
  return {};
}

}  // namespace

FaultHistoryOutcome WriteFaultHistory(const FaultHistoryRequest& request, const FaultHistorySink& sink) {
  FaultHistoryOutcome outcome;
  auto failed = [&outcome](const std::string& why) {
    outcome.status = 1;
    outcome.err = "trv_lk70: " + EscapedText(why) + "\n";
    return outcome;
  };
  // A folder that is not there is a mistake in its name, not an empty log.
  struct stat folder{};
  if (stat(request.folder.c_str(), &folder) != 0)
    return failed("cannot read the folder " + request.folder.string() + ": " + std::strerror(errno));
  if (!S_ISDIR(folder.st_mode)) return failed("cannot read the folder " + request.folder.string() + ": not a folder");

  HeldFile archive;
  HeldFile log;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    for (auto [name, file] : {std::pair{kArchiveName, &archive}, std::pair{kLogName, &log}}) {
      const std::string error = Open(request.folder / name, *file);
      if (!error.empty()) return failed(error);
    }
    // The log may grow meanwhile (newer records, read with it) but must
    // still be the file opened; the archive must be the same length.
    if (archive.StillNamed(true) && log.StillNamed(false)) break;
  }

  std::unique_ptr<char[]> buffer;
  try {
    buffer.reset(new char[kReadBlock]);
  } catch (const std::bad_alloc&) {
    return failed("cannot read " + log.path.string() + ": out of memory");
  }
  HistoryWriter writer(request.format, sink);
  HistoryRow row;
  // The log's length as the first pass read it: the second reads the same
  // records, not ones appended in between.
  off_t logLimit = kNoLimit;
  for (const bool measuring : {true, false}) {
    if (measuring && !writer.NeedsMeasuring()) continue;
    for (HeldFile* file : {&archive, &log}) {
      const off_t limit = file == &archive ? archive.size : logLimit;
      off_t read = 0;
      const std::string error = ReadRecords(*file, limit, buffer.get(), &read, [&](std::string_view text) {
        RowOfRecordText(text, row);
        if (!RowPassesFilters(row, request)) return true;
        if (measuring) {
          writer.Measure(row);
          return true;
        }
        return writer.Write(row);
      });
      if (!error.empty()) {
        writer.Flush();
        return failed(error);
      }
      if (writer.Refused()) return outcome;
      if (file == &log) logLimit = read;
    }
  }
  writer.Finish();
  return outcome;
}

FaultHistoryOutcome PrintFaultHistory(const FaultHistoryRequest& request) {
  std::string out;
  FaultHistoryOutcome outcome = WriteFaultHistory(request, [&out](std::string_view text) {
    out += text;
    return true;
  });
  outcome.out = std::move(out);
  return outcome;
}

}  // namespace trv

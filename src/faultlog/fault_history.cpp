// Reading the fault history of a folder while a console may be writing it.
//
// The console appends whole lines to trv_lk.flt, replaces it whole by a
// rename, and moves old records to trv_lk.arc by appending them there first
// and then renaming a trv_lk.flt without them into place. A reader that
// opened trv_lk.flt before such a rename and trv_lk.arc after its append
// would print those records twice; one that read the archive before the
// append and the log after the rename would miss them. So both files are
// read and then looked at again: when the archive has grown or trv_lk.flt
// is another file than the one read, the pair is read again. A last line
// without its line end is a record, as the console reads it, unless the
// file has grown meanwhile: then it was a line still being appended, and
// the pair is read again.
#include "faultlog/fault_history.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>
#include <string_view>
#include <vector>

#include "core/data_file.h"
#include "core/escaped_text.h"
#include "faultlog/fault_file_parser.h"
#include "faultlog/fault_history_rows.h"

namespace trv {

namespace {

constexpr const char* kArchiveName = "trv_lk.arc";
constexpr const char* kLogName = "trv_lk.flt";
constexpr std::size_t kReadBlock = std::size_t{1} << 16;
// A console rewriting its file again and again cannot hold the reader for
// ever: after this many reads the last one is printed (each one is a file
// the console wrote whole).
constexpr int kReadAttempts = 8;

// What a file was when it was read, to tell whether it has changed since.
struct FileIdentity {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  bool lastLineUnended = false;  // as read; not part of what is compared
  bool SameFile(const FileIdentity& o) const { return present == o.present && device == o.device && inode == o.inode; }
};

FileIdentity IdentityOfPath(const std::filesystem::path& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size};
}

// Reads the file's complete lines into list; an error text (naming the
// file) when it cannot be read. A missing file holds no records.
std::string ReadRecords(const std::filesystem::path& path, FaultList& list, FileIdentity& identity) {
  identity = {};
  DataFileOpening opening = OpenDataFileForReading(path);
  if (opening.state == DataFileState::kRefused) return opening.refusal;
  if (opening.state == DataFileState::kMissing) {
    if (opening.error == ENOENT) return {};
    return "cannot read " + path.string() + ": " + std::strerror(opening.error);
  }
  const int fd = opening.fd;
  std::string error;
  try {
    FaultFileParser parser(list);
    std::unique_ptr<char[]> buffer(new char[kReadBlock]);
    off_t total = 0;
    for (;;) {
      const ssize_t n = read(fd, buffer.get(), kReadBlock);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = "cannot read " + path.string() + ": " + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      total += n;
      parser.Feed(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
    }
    const bool unended = !parser.Finish().empty();
    struct stat st{};
    if (fstat(fd, &st) == 0) identity = {true, st.st_dev, st.st_ino, total, unended};
  } catch (const std::bad_alloc&) {
    error = "cannot read " + path.string() + ": out of memory";
  }
  close(fd);
  return error;
}

}  // namespace

FaultHistoryOutcome PrintFaultHistory(const FaultHistoryRequest& request) {
  FaultHistoryOutcome outcome;
  // A folder that is not there is a mistake in its name, not an empty log.
  struct stat folder{};
  const char* folderProblem = nullptr;
  if (stat(request.folder.c_str(), &folder) != 0) {
    folderProblem = std::strerror(errno);
  } else if (!S_ISDIR(folder.st_mode)) {
    folderProblem = "not a folder";
  }
  if (folderProblem != nullptr) {
    outcome.status = 1;
    outcome.err = "trv_lk70: cannot read the folder " + EscapedText(request.folder.string()) + ": " + folderProblem + "\n";
    return outcome;
  }
  const std::filesystem::path archivePath = request.folder / kArchiveName;
  const std::filesystem::path logPath = request.folder / kLogName;
  FaultList archive;
  FaultList log;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    archive = FaultList();
    log = FaultList();
    FileIdentity archiveRead;
    FileIdentity logRead;
    for (const auto& [path, list, identity] :
         {std::tuple{&archivePath, &archive, &archiveRead}, std::tuple{&logPath, &log, &logRead}}) {
      const std::string error = ReadRecords(*path, *list, *identity);
      if (!error.empty()) {
        outcome.status = 1;
        outcome.err = "trv_lk70: " + EscapedText(error) + "\n";
        return outcome;
      }
    }
    // The log may have grown meanwhile (newer records, left for the next
    // run) but must still be the file that was read; the archive must be
    // the same length.
    const FileIdentity archiveNow = IdentityOfPath(archivePath);
    const FileIdentity logNow = IdentityOfPath(logPath);
    const bool archiveSteady = archiveNow.SameFile(archiveRead) && archiveNow.size == archiveRead.size;
    const bool logSteady =
        logNow.SameFile(logRead) && (!logRead.lastLineUnended || logNow.size == logRead.size);
    if (archiveSteady && logSteady) break;
  }
  std::vector<HistoryRow> rows;
  rows.reserve(archive.size() + log.size());
  for (const FaultList* list : {&archive, &log}) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      HistoryRow row = RowOfRecord(list->At(i));
      if (RowPassesFilters(row, request)) rows.push_back(std::move(row));
    }
  }
  outcome.out = FormatHistory(rows, request.format);
  return outcome;
}

}  // namespace trv

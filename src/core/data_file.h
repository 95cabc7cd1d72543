// Opening the data files (trv_lk.ini, trv_lk.flt, trv_lk.key) safely: a
// symbolic link is never followed and only a regular file is read or
// replaced, so a link or a device planted under a data file's name can
// neither leak another file's contents nor be overwritten.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace trv {

enum class DataFileState {
  kOpened,   // a regular file, open for reading
  kMissing,  // no such file (not an error)
  kRefused,  // a link, a folder, a device ...: not to be used
};

struct DataFileOpening {
  DataFileState state = DataFileState::kMissing;
  int fd = -1;          // kOpened: the descriptor, the caller closes it
  std::string refusal;  // kRefused: why, naming the file
  int error = 0;        // kMissing: open()'s errno (ENOENT when there is none)
};

// Opens path for reading without following a symbolic link and without
// blocking on a pipe; anything but a regular file is refused.
DataFileOpening OpenDataFileForReading(const std::filesystem::path& path);

// Empty when path may be created or replaced (missing, or a regular file);
// otherwise why not, naming the file.
std::string ReplaceRefusal(const std::filesystem::path& path);

// The refusal text for a file that is not a regular file.
std::string NotRegularFileMessage(const std::filesystem::path& path, mode_t mode);

// The mode a newly created data file gets: 0666 less the process's umask.
mode_t NewDataFileMode();

// The console's own temporary files are hidden and carry its name, so that
// nothing an operator keeps beside the data files (trv_lk.flt.backup,
// trv_lk.ini.old123) can ever be taken for one: ".trv_lk70-tmp.", the name
// of the file being replaced (or "write-check"), "." and six letters or
// digits. This is the stem up to the last "."; mkstemp's XXXXXX or six
// chosen characters complete it.
std::string TemporaryNameStem(const std::filesystem::path& target);

// Removes the temporary files of the console's own naming that a save or
// the start-up check killed half-way left in the folder, and nothing else.
// Returns how many were removed.
int RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder);

// Writes all of text to fd (retrying short writes); false on any error.
bool WriteAllTo(int fd, const char* text, std::size_t length);

// Flushes a descriptor's data to the disk: fsync(), or what a test puts in
// its place to see what was flushed when (empty: fsync()).
using FileSync = std::function<int(int fd)>;
int SyncFile(int fd, const FileSync& sync);

// Makes the folder's entries (a rename, a new file) durable.
void SyncFolder(const std::filesystem::path& folder, const FileSync& sync = nullptr);

}  // namespace trv

/*
 * Decides by file type, not by name alone, whether a data file may be read or replaced, and
 * supplies the low-level steps for replacing one: the new file's mode, the temporary name,
 * complete writes and syncing. Refusals come back as message text for the caller to show.
 * TemporaryNameStem and RemoveLeftoverTemporaryFiles share one naming scheme, so the clean-up
 * recognises exactly the names built from the listed stems.
 */
#include "core/data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace trv {

namespace {

// Names are both built and recognised with this prefix; after a change, leftovers under the old
// one are no longer removed. A newly replaced file also needs its name in the list below, or its
// leftovers stay.
constexpr std::string_view kTemporaryPrefix = ".trv_lk70-tmp.";
// What a temporary file may stand for: the files the console replaces
// whole, and the probe of the start-up check.
constexpr std::string_view kTemporaryFor[] = {"trv_lk.flt", "trv_lk.key", "trv_lk.ini", "trv_lk.arc", "trv_lk.mov",
                                              "write-check"};
// mkstemp's suffix: six letters or digits.
constexpr std::size_t kTempSuffixLength = 6;

std::string FileNameOf(const std::filesystem::path& path) { return path.filename().string(); }

std::string SymlinkMessage(const std::filesystem::path& path) {
  return FileNameOf(path) + " is a symbolic link; it is neither read nor replaced";
}

// Example: ".trv_lk70-tmp.trv_lk.ini.aB3x9Z" leaves 17 characters after the prefix, which is 10
// for "trv_lk.ini", 1 for the dot and 6 for the suffix.
bool IsOwnTemporaryName(std::string_view entry) {
  if (entry.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return false;
  entry.remove_prefix(kTemporaryPrefix.size());
  for (std::string_view stem : kTemporaryFor) {
    // The exact length comes first, so that indexing the dot below stays inside the entry.
    if (entry.size() != stem.size() + 1 + kTempSuffixLength) continue;
    if (entry.substr(0, stem.size()) != stem || entry[stem.size()] != '.') continue;
    bool suffix = true;
    for (char ch : entry.substr(stem.size() + 1))
      suffix = suffix && std::isalnum(static_cast<unsigned char>(ch));
    if (suffix) return true;
  }
  return false;
}

}  // namespace

std::string NotRegularFileMessage(const std::filesystem::path& path, mode_t mode) {
  const char* what = S_ISDIR(mode)    ? "a folder"
                     : S_ISFIFO(mode) ? "a pipe"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                     : S_ISLNK(mode)  ? "a symbolic link"
                                      : "not a regular file";
  if (S_ISLNK(mode)) return SymlinkMessage(path);
  return FileNameOf(path) + " is " + what + ", not a regular file; it is neither read nor replaced";
}

DataFileOpening OpenDataFileForReading(const std::filesystem::path& path) {
  DataFileOpening result;
  // O_NOFOLLOW makes open() fail with ELOOP when the last part of the path is a link, and O_NOCTTY
  // keeps a terminal device from becoming the controlling terminal.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Saved at once, because lstat() below may overwrite errno.
    result.error = errno;
    if (errno == ELOOP) {
      result.state = DataFileState::kRefused;
      result.refusal = SymlinkMessage(path);
    } else {
      // Missing or unreadable: the program starts without it, as it always has.
      struct stat st{};
      // Some non-regular files cannot be opened at all, a socket for one; they are refused here
      // rather than reported as missing. A regular file without read permission stays kMissing,
      // with EACCES in error.
      if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        result.state = DataFileState::kRefused;
        result.refusal = NotRegularFileMessage(path, st.st_mode);
      }
    }
    return result;
  }
  struct stat st{};
  // Asks the open descriptor, not the path, so the file judged is the one that will be read even
  // if the name changes meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result.state = DataFileState::kRefused;
    result.refusal = NotRegularFileMessage(path, st.st_mode);
    close(fd);
    return result;
  }
  // Reads of a regular file never block; the flag only kept open() from
  // hanging on a pipe.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  result.state = DataFileState::kOpened;
  result.fd = fd;
  return result;
}

std::string ReplaceRefusal(const std::filesystem::path& path) {
  struct stat st{};
  // lstat() judges a link itself, so a link to a regular file is refused as well.
  if (lstat(path.c_str(), &st) != 0) return "";  // missing: may be created
  if (S_ISREG(st.st_mode)) return "";
  return NotRegularFileMessage(path, st.st_mode);
}

mode_t NewDataFileMode() {
  // The umask can be read without changing it from /proc; umask() itself
  // would change it for a moment under other threads' feet.
  mode_t mask = 022;
  bool found = false;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[128];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      // The value is octal: "0027" gives a mask of 027 and a mode of 0666 & ~027 = 0640.
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        found = true;
        break;
      }
    }
    std::fclose(status);
  }
  if (!found) {
    // umask() can only be read by setting it, so the old value is put back at once.
    mask = umask(022);
    umask(mask);
  }
  return 0666 & ~mask;
}

// Staying in the target's folder keeps both names on one file system, which rename() requires.
std::string TemporaryNameStem(const std::filesystem::path& target) {
  return (target.parent_path() / (std::string(kTemporaryPrefix) + target.filename().string() + ".")).string();
}

int RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which means the current folder.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!IsOwnTemporaryName(name)) continue;
    // Only files: never a folder or whatever a link points to.
    struct stat st{};
    const std::filesystem::path path = folder / std::string(name);
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

// A short write goes on from where it stopped: 4 of 10 bytes written leaves 6 for the next turn. A
// return of 0 counts as failure, so the loop cannot spin; a length of 0 succeeds without writing.
bool WriteAllTo(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

int SyncFile(int fd, const FileSync& sync) { return sync ? sync(fd) : fsync(fd); }

// Best effort: a folder that cannot be opened or synced is not reported to the caller.
void SyncFolder(const std::filesystem::path& folder, const FileSync& sync) {
  const int dfd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    SyncFile(dfd, sync);
    close(dfd);
  }
}

}  // namespace trv

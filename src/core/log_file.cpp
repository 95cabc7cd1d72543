#include "core/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace trv {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISDIR(mode)) return "a folder";
  return "not a regular file";
}

std::string NotRegular(const std::filesystem::path& path, mode_t mode) {
  return path.string() + " is " + KindOf(mode) + ", not a regular file";
}

}  // namespace

std::string ErrorText(int error) {
  const char* name = strerrorname_np(error);
  return std::string(std::strerror(error)) + " (" + (name != nullptr ? name : std::to_string(error)) + ")";
}

std::string LogFile::Open(const std::filesystem::path& path) {
  Close();
  dropped_ = 0;
  // A failure of writes stays what it is across a reopen (the line log's
  // rotation): the next write that goes through ends it.
  // Looked at before it is opened: opening a device can have effects of
  // its own (a modem line raised, a tape rewound), and a FIFO is refused
  // even when someone happens to read it.
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return NotRegular(path, st.st_mode);
  // The flags close the race with a swap after the look: no link is
  // followed, and nothing blocks the open.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                      0644);
  if (fd < 0) {
    if (errno == ELOOP) return NotRegular(path, S_IFLNK);
    if (errno == ENXIO) return NotRegular(path, S_IFIFO);  // a FIFO with no reader
    return path.string() + ": " + std::strerror(errno);
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return NotRegular(path, st.st_mode);
  }
  fd_ = fd;
  return {};
}

void LogFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool LogFile::Write(std::string_view bytes) {
  if (fd_ < 0 || bytes.empty()) return fd_ >= 0;
  // A short write (the disk filling up under it) is followed by one for the
  // rest, which says why the rest does not fit.
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // O_NONBLOCK stays set: a write that would wait (a full disk's file
    // system under pressure, a file swapped for something else) is not
    // retried.
    if (n <= 0) {
      Failed(n < 0 ? errno : EIO);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (failure_ != 0) {
    failure_ = 0;
    changed_ = true;
  }
  return true;
}

void LogFile::Failed(int error) {
  ++dropped_;
  if (failure_ == 0) lostInFailure_ = 0;
  ++lostInFailure_;
  if (error != failure_) changed_ = true;
  failure_ = lastFailure_ = error;
}

}  // namespace trv

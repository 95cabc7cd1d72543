#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "core/data_file.h"

namespace trv {

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;
constexpr int kNameAttempts = 100;

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  const std::filesystem::path dir = target.parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

// Six letters or digits, as mkstemp picks them, so that the start-up
// clean-up finds them whichever way they were made.
std::string TemporaryNameFor(const std::filesystem::path& target) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand pick(seed());
  std::string name = TemporaryNameStem(target);
  for (int i = 0; i < 6; ++i) name += kChars[pick() % (sizeof kChars - 1)];
  return name;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, long long failAfterBytes, FileSync sync)
    : target_(std::move(target)), failAfterBytes_(failAfterBytes), sync_(std::move(sync)) {}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Open() {
  Abandon();
  refusal_ = ReplaceRefusal(target_);
  if (!refusal_.empty()) return false;
  // A replaced file keeps its mode; a new one gets 0666 less the umask.
  struct stat st{};
  const bool exists = lstat(target_.c_str(), &st) == 0;
  // A file made read-only is not replaced behind its back: writing to it
  // fails as opening it for writing would.
  if (exists && access(target_.c_str(), W_OK) != 0) return false;
  const mode_t mode = exists ? (st.st_mode & 07777) : NewDataFileMode();

  fd_ = open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  unnamed_ = fd_ >= 0;
  if (!unnamed_) {
    std::string templ = TemporaryNameStem(target_) + "XXXXXX";
    fd_ = mkostemp(templ.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    tempPath_ = templ;
  }
  fchmod(fd_, mode);
  failed_ = false;
  written_ = 0;
  buffer_.clear();
  return true;
}

bool AtomicFile::Write(std::string_view text) {
  if (fd_ < 0 || failed_) return false;
  if (failAfterBytes_ >= 0 && written_ + static_cast<long long>(text.size()) > failAfterBytes_) {
    const std::size_t room = static_cast<std::size_t>(failAfterBytes_ - written_);
    buffer_.append(text.substr(0, room));
    written_ += static_cast<long long>(room);
    Flush();
    failed_ = true;
    errno = ENOSPC;
    return false;
  }
  buffer_.append(text);
  written_ += static_cast<long long>(text.size());
  if (buffer_.size() >= kBufferBytes && !Flush()) failed_ = true;
  return !failed_;
}

bool AtomicFile::Flush() {
  const bool ok = WriteAllTo(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool AtomicFile::GiveName() {
  // linkat() of an unnamed file through /proc needs no privilege.
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = TemporaryNameFor(target_);
    if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      tempPath_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool AtomicFile::Commit() {
  if (fd_ < 0) return false;
  bool ok = !failed_ && Flush() && SyncFile(fd_, sync_) == 0;
  if (ok && unnamed_) ok = GiveName();
  ok = (close(fd_) == 0) && ok;
  fd_ = -1;
  // The target may have been replaced by a link meanwhile: not over it.
  if (ok) {
    refusal_ = ReplaceRefusal(target_);
    ok = refusal_.empty();
  }
  if (ok) ok = std::rename(tempPath_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
    tempPath_.clear();
    return false;
  }
  tempPath_.clear();
  SyncFolder(FolderOf(target_), sync_);  // makes the rename itself durable
  return true;
}

void AtomicFile::Abandon() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  buffer_.clear();
}

}  // namespace trv

#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace trv {

AtomicFile::AtomicFile(std::filesystem::path target, long long failAfterBytes)
    : target_(std::move(target)), failAfterBytes_(failAfterBytes) {}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Open() {
  Abandon();
  std::string templ = target_.string() + ".XXXXXX";
  int fd = mkstemp(templ.data());
  if (fd < 0) return false;
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    close(fd);
    unlink(templ.c_str());
    return false;
  }
  // mkstemp makes the file private; data files are as readable as any other.
  fchmod(fd, 0644);
  tempPath_ = templ;
  failed_ = false;
  written_ = 0;
  return true;
}

bool AtomicFile::Write(std::string_view text) {
  if (file_ == nullptr || failed_) return false;
  if (failAfterBytes_ >= 0 && written_ + static_cast<long long>(text.size()) > failAfterBytes_) {
    std::size_t room = static_cast<std::size_t>(failAfterBytes_ - written_);
    std::fwrite(text.data(), 1, room, file_);
    written_ += static_cast<long long>(room);
    failed_ = true;
    errno = ENOSPC;
    return false;
  }
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
  written_ += static_cast<long long>(text.size());
  return !failed_;
}

bool AtomicFile::Commit() {
  if (file_ == nullptr) return false;
  bool ok = !failed_ && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(tempPath_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
    return false;
  }
  tempPath_.clear();
  // Make the rename itself durable.
  std::filesystem::path dir = target_.parent_path();
  int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

void AtomicFile::Abandon() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace trv

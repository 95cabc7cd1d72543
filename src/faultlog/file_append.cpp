/*
 * Appends text to one file through a raw descriptor and undoes the append when a step fails.
 * Open() records the old size, Write() adds text until a first failure sets failed_, and Finish()
 * flushes, closes and, on failure, truncates back to that size. An fd_ of 0 or more marks an
 * append in progress, which the destructor takes back if Finish() was not reached.
 */
#include "faultlog/file_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/data_file.h"

namespace trv {

namespace {

constexpr const char* kLogName = "trv_lk.flt";

// The log's file keeps the messages it has always had; the archive names
// itself.
std::string OpenMessage(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  return name == kLogName ? "Cannot open TRV_LK70.FLT for writing" : "Cannot open " + name + " for writing";
}

std::string CloseMessage(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  return name == kLogName ? "Cannot close TRV_LK70.FLT" : "Cannot close " + name;
}

}  // namespace

FileAppend::~FileAppend() {
  if (fd_ >= 0) {
    TakeBack();
    close(fd_);
  }
}

void FileAppend::Fail(const std::string& message, int error) {
  // ReasonOfFileMessage() cuts at the last ": ", so the system's reason must stay last.
  failure_ = message + ": " + target_.file.string() + ": " + std::strerror(error != 0 ? error : EIO);
}

void FileAppend::TakeBack() {
  if (ftruncate(fd_, oldSize_) == 0) SyncFile(fd_, target_.sync);
}

bool FileAppend::Open() {
  const std::filesystem::path& file = target_.file;
  if (target_.stall) target_.stall();
  // Read as well: the end of the last line is looked at.
  constexpr int kFlags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  fd_ = open(file.c_str(), kFlags);
  if (fd_ < 0 && errno == ENOENT) {
    // O_EXCL fails if another process creates the file in between, so created_ is true only for a
    // file made here, which Finish() may delete.
    fd_ = open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0666);  // the umask applies
    created_ = fd_ >= 0;
  }
  if (fd_ < 0) {
    const int error = errno;
    failure_ = ReplaceRefusal(file);
    if (failure_.empty()) Fail(OpenMessage(file), error);
    return false;
  }
  struct stat st{};
  // Checked on the descriptor, not the path, so the answer is about the very file that was opened.
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd_);
    fd_ = -1;
    failure_ = NotRegularFileMessage(file, st.st_mode);
    return false;
  }
  oldSize_ = st.st_size;
  room_ = target_.failAfterBytes;
  lineEndOwed_.clear();
  // Preset to a line end, so an empty file or a failed read owes nothing. A file ending "abc" owes
  // "\r\n", one ending "abc\r" only "\n".
  char last = '\n';
  if (oldSize_ > 0 && pread(fd_, &last, 1, oldSize_ - 1) == 1 && last != '\n')
    lineEndOwed_ = last == '\r' ? "\n" : "\r\n";
  return true;
}

bool FileAppend::Write(std::string_view text) {
  if (failed_ || fd_ < 0) return false;
  if (!lineEndOwed_.empty()) {
    const std::string lineEnd = std::move(lineEndOwed_);
    lineEndOwed_.clear();
    if (!WriteText(lineEnd)) return false;
  }
  return WriteText(text);
}

bool FileAppend::WriteText(std::string_view text) {
  // With room_ at 10, a text of 4 leaves 6; a text of 8 then writes 6 bytes and fails like a full
  // disk.
  if (room_ >= 0 && static_cast<long long>(text.size()) > room_) {
    WriteAllTo(fd_, text.data(), static_cast<std::size_t>(room_));
    room_ = 0;
    failed_ = true;
    error_ = ENOSPC;
    return false;
  }
  if (room_ >= 0) room_ -= static_cast<long long>(text.size());
  if (!WriteAllTo(fd_, text.data(), text.size())) {
    failed_ = true;
    error_ = errno;
  }
  return !failed_;
}

bool FileAppend::Finish(bool sync) {
  if (fd_ < 0) return false;
  bool ok = !failed_;
  int error = error_;
  if (ok && sync && SyncFile(fd_, target_.sync) != 0) {
    ok = false;
    error = errno;
  }
  // The reason is already in error, as the calls in TakeBack() can change errno.
  if (!ok) TakeBack();
  if (close(fd_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  fd_ = -1;
  // A file this append created and could not fill goes again: an empty
  // archive would say that older faults are kept there.
  if (!ok && created_) unlink(target_.file.c_str());
  // Runs after the unlink, so the folder is flushed with the name's final state.
  if (created_) SyncFolder(target_.file.parent_path(), target_.sync);
  if (!ok) Fail(CloseMessage(target_.file), error);
  return ok;
}

}  // namespace trv

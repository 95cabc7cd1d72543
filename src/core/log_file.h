// A log file the console appends to on the side (the terminal session's
// lines, the line's traffic): whatever stands under its name, the console
// never waits for it. Only a regular file is opened, without following a
// symbolic link; a FIFO nobody reads, a device or a socket is refused when
// the log is opened, and a write that would block is dropped and counted.
// A write that fails (a full disk: ENOSPC) is dropped too, and the failure
// kept with its reason until a later write goes through: the log takes up
// again by itself, and its owner tells the operator both changes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace trv {

class LogFile {
 public:
  LogFile() = default;
  ~LogFile() { Close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens path for appending, creating it if missing. Returns an empty text
  // when the log is open; otherwise why not, naming the path (the log is
  // then closed and every Write is a no-op).
  std::string Open(const std::filesystem::path& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Appends bytes in one write. False when nothing (or not all) could be
  // written at once; the bytes not written are dropped and counted.
  bool Write(std::string_view bytes);
  // Writes dropped since the log was opened.
  std::size_t Dropped() const { return dropped_; }
  // The system's error number of the failing writes (EAGAIN for one that
  // would have waited), 0 while writes go through.
  int Failure() const { return failure_; }
  // The error number of the last failure, kept after writes go through
  // again; 0 when none has failed.
  int LastFailure() const { return lastFailure_; }
  // Writes dropped in the current (or the last) run of failures.
  std::size_t LostInFailure() const { return lostInFailure_; }
  // True once after Failure() changed: writes began to fail, failed for
  // another reason, or went through again.
  bool TakeChange() { return std::exchange(changed_, false); }

  // For tests: writes go to fd from now on (a descriptor that fails, and
  // back); returns the descriptor replaced, which the caller then owns.
  int SwapDescriptorForTest(int fd) { return std::exchange(fd_, fd); }

 private:
  void Failed(int error);

  int fd_ = -1;
  std::size_t dropped_ = 0;
  int failure_ = 0;
  int lastFailure_ = 0;
  std::size_t lostInFailure_ = 0;
  bool changed_ = false;
};

// The reason of an error number with its name: "No space left on device
// (ENOSPC)", so that an operator and a search engine both read it.
std::string ErrorText(int error);

}  // namespace trv

// A log file the console appends to on the side (the terminal session's
// lines, the line's traffic): whatever stands under its name, the console
// never waits for it. Only a regular file is opened, without following a
// symbolic link; a FIFO nobody reads, a device or a socket is refused when
// the log is opened, and a write that would block is dropped and counted.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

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

 private:
  int fd_ = -1;
  std::size_t dropped_ = 0;
};

}  // namespace trv

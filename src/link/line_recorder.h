// The line's black box (TRV_LK70_LINELOG=FILE): every frame sent and every
// chunk of bytes received, with the time to the millisecond, appended in the
// form lk70sim --replay plays, so that a capture from a site replays as the
// equipment's side of the line, in the simulator and in tests:
//
//   # trv_lk70 line log opened 2026-12-26 09:12:03.410 (lk70sim --replay plays it)
//   # 09:12:03.452 sent <1/PACFS_\r
//   @<1/PACFS_ +0.041 >1/PACFS_0\x08\x08@\r\n]
//   +0.003 ...                  (a further chunk, after the one before)
//
// After writes were lost (a full disk) a comment "# TIME gap: N writes
// were lost: REASON" comes before the lines that follow the gap.
//
// A frame is a comment with its time of day; the chunks received after it
// are due that long after the next frame holding the frame's text (up to
// its first blank or control character). Bytes outside printable ASCII,
// the backslash and a blank at either end of a chunk are escaped.
//
// The file is opened as the session log is (a regular file only, no link
// followed, nothing that blocks). Lines are gathered in memory and written
// with one non-blocking write() once 4 KiB or 200 ms have gathered, at the
// main loop's next pass after that, and at the end; never synced to disk:
// the console never waits for the file. When the file would pass its size
// limit it is renamed FILE.1 (replacing the older one) and a new FILE is
// begun, so the newest two files are kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/log_file.h"

namespace trv {

class Clock;

class LineRecorder {
 public:
  static constexpr uint64_t kDefaultLimitBytes = uint64_t{64} << 20;
  static constexpr uint64_t kSmallestLimitBytes = uint64_t{4} << 10;

  // Starts the log at path; an empty text when it is open, otherwise why
  // not (naming the path). limitBytes is raised to kSmallestLimitBytes.
  std::string Open(const std::filesystem::path& path, uint64_t limitBytes, Clock& clock);
  bool IsOpen() const { return file_.IsOpen(); }

  ~LineRecorder() { FlushNow(); }
  LineRecorder() = default;
  LineRecorder(const LineRecorder&) = delete;
  LineRecorder& operator=(const LineRecorder&) = delete;

  void FrameSent(std::string_view frame);
  void ChunkReceived(std::string_view bytes);
  // A comment line: what the console made of the line (a reply refused).
  void Note(std::string_view text);
  // Writes what has gathered when it is due (the main loop asks at every
  // pass); FlushNow writes it whatever its age.
  void Flush();
  void FlushNow();

  // The limit of TRV_LK70_LINELOG_LIMIT's value: bytes, or with K or M
  // (1024, 1048576); false when it is not such a number.
  static bool ReadLimit(const char* text, uint64_t& limitBytes);

  const std::filesystem::path& Path() const { return path_; }
  LogFile& File() { return file_; }
  std::size_t DroppedWrites() const { return file_.Dropped(); }

 private:
  void Append(const std::string& text, int64_t nowNs);
  void Rotate();
  std::string Header(const char* what);
  // The time of day of a monotonic time, to the millisecond.
  std::string TimeOfDayAt(int64_t monotonicNs) const;

  LogFile file_;
  std::filesystem::path path_;
  uint64_t limit_ = kDefaultLimitBytes;
  uint64_t size_ = 0;
  Clock* clock_ = nullptr;
  // The wall clock at opening, as milliseconds of the day, and the
  // monotonic time then: the events' times are counted from them.
  int64_t openedMsOfDay_ = 0;
  int64_t openedNs_ = 0;
  std::string openedDate_;
  std::string pattern_;      // of the last frame sent
  bool chunkDueAfterFrame_ = false;  // the next chunk is the first after a frame
  int64_t lastEventNs_ = 0;
  std::string pending_;        // lines not yet written
  int64_t pendingSinceNs_ = 0;  // when the first of them came
};

// The replay form of bytes: printable ASCII as it is, \r \n \t \\ and \xNN
// for the rest, a blank at either end as \x20.
std::string ReplayText(std::string_view bytes);

}  // namespace trv

/*
 * Writes the traffic of the line to a text log that can be replayed: sent frames and notes become
 * "#" lines, received chunks become steps with their delay. A sent frame leaves its pattern
 * behind, and the next chunk carries it as the cue to wait for. Every entry passes through Append,
 * which gathers text in pending_ and starts a new file when the limit would be exceeded. Open must
 * succeed first, as it sets the clock and the time origin the entries use; until then they are
 * dropped.
 */
#include "link/line_recorder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "core/side_log_report.h"
#include "platform/time/clock.h"

namespace trv {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;
constexpr std::size_t kWriteBytes = 4096;
// In nanoseconds, so 0.2 s. The age is checked only when Flush runs; no timer is set here.
constexpr int64_t kWriteAfterNs = 200'000'000;

std::string Seconds(int64_t ns) {
  if (ns < 0) ns = 0;
  char text[32];
  // Rounds to the nearest millisecond: 1,500,000 ns gives 2 and prints as 0.002.
  const int64_t ms = (ns + 500'000) / 1'000'000;
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return text;
}

// The part of a frame a replay waits for: its text up to the first blank or
// control character ("<1/PACFS_" of "<1/PACFS_\r").
std::string PatternOf(std::string_view frame) {
  std::size_t end = 0;
  while (end < frame.size() && frame[end] > ' ' && frame[end] < 0x7F) ++end;
  return std::string(frame.substr(0, end));
}

}  // namespace

// Line ends are escaped so that an entry stays on one line, and a blank at either edge is written
// as \x20 so that it can't be taken for a separator: " A B " becomes "\x20A B\x20".
std::string ReplayText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const bool edge = i == 0 || i + 1 == bytes.size();
    if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b == '\\') {
      out += "\\\\";
    } else if (b > ' ' && b < 0x7F) {
      out += static_cast<char>(b);
    } else if (b == ' ' && !edge) {
      out += ' ';
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

bool LineRecorder::ReadLimit(const char* text, uint64_t& limitBytes) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (end == text) return false;
  uint64_t scale = 1;
  if (*end == 'K' || *end == 'k') {
    scale = 1024;
    ++end;
  } else if (*end == 'M' || *end == 'm') {
    scale = uint64_t{1} << 20;
    ++end;
  }
  // Dividing the 2^40 cap by the scale tests the range before multiplying, so n * scale can't
  // overflow. On refusal limitBytes keeps its old value.
  if (*end != '\0' || n > (uint64_t{1} << 40) / scale) return false;
  limitBytes = n * scale;
  return true;
}

std::string LineRecorder::Open(const std::filesystem::path& path, uint64_t limitBytes, Clock& clock) {
  clock_ = &clock;
  path_ = path;
  limit_ = limitBytes < kSmallestLimitBytes ? kSmallestLimitBytes : limitBytes;
  const TimeOfDay t = clock.Now();
  openedNs_ = clock.MonotonicNs();
  openedMsOfDay_ = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.hundredths * 10LL;
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year % 10000, t.month % 100, t.day % 100);
  openedDate_ = date;
  const std::string refusal = file_.Open(path);
  if (!refusal.empty()) return refusal;
  struct stat st{};
  // What the file already holds counts towards the limit.
  size_ = stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  lastEventNs_ = openedNs_;
  Append(Header("opened"), openedNs_);
  return {};
}

std::string LineRecorder::TimeOfDayAt(int64_t monotonicNs) const {
  // Counts on from the opening time by the monotonic clock and wraps at midnight: opened at
  // 23:59:59.500, one second later gives 86,400,500 % 86,400,000 = 500, or 00:00:00.500.
  int64_t ms = (openedMsOfDay_ + (monotonicNs - openedNs_) / 1'000'000) % kMsPerDay;
  if (ms < 0) ms += kMsPerDay;
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3'600'000),
                static_cast<long long>(ms / 60'000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return text;
}

std::string LineRecorder::Header(const char* what) {
  return "# trv_lk70 line log " + std::string(what) + " " + openedDate_ + " " + TimeOfDayAt(clock_->MonotonicNs()) +
         " (lk70sim --replay plays it)\n";
}

void LineRecorder::FrameSent(std::string_view frame) {
  if (!IsOpen()) return;
  const int64_t now = clock_->MonotonicNs();
  pattern_ = PatternOf(frame);
  chunkDueAfterFrame_ = !pattern_.empty();
  lastEventNs_ = now;
  Append("# " + TimeOfDayAt(now) + " sent " + ReplayText(frame) + "\n", now);
}

void LineRecorder::Note(std::string_view text) {
  if (!IsOpen()) return;
  const int64_t now = clock_->MonotonicNs();
  Append("# " + TimeOfDayAt(now) + " " + ReplayText(text) + "\n", now);
}

void LineRecorder::ChunkReceived(std::string_view bytes) {
  if (!IsOpen() || bytes.empty()) return;
  const int64_t now = clock_->MonotonicNs();
  std::string line;
  // Only the first chunk after a frame names it. A reply "OK\r" 35 ms after "<1/PACFS_\r" is
  // logged as "@<1/PACFS_ +0.035 OK\r"; later chunks give just the delay since the chunk before.
  if (chunkDueAfterFrame_) line = "@" + pattern_ + " ";
  line += "+" + Seconds(now - lastEventNs_) + " " + ReplayText(bytes) + "\n";
  chunkDueAfterFrame_ = false;
  lastEventNs_ = now;
  Append(line, now);
}

void LineRecorder::Append(const std::string& text, int64_t nowNs) {
  // The second test keeps a text larger than the limit from rotating an empty file. Pending text
  // is flushed first because it belongs to the old file.
  if (size_ + pending_.size() + text.size() > limit_ && size_ + pending_.size() > 0) {
    FlushNow();
    Rotate();
  }
  if (pending_.empty()) pendingSinceNs_ = nowNs;
  pending_ += text;
  Flush();
}

void LineRecorder::Flush() {
  if (pending_.empty()) return;
  if (pending_.size() < kWriteBytes && clock_->MonotonicNs() - pendingSinceNs_ < kWriteAfterNs) return;
  FlushNow();
}

void LineRecorder::FlushNow() {
  if (pending_.empty()) return;
  // After lost writes the file says so before it goes on: a replay must not
  // take the chunks that follow for answers to the frame before the gap.
  if (file_.Failure() != 0)
    pending_.insert(0, "# " + TimeOfDayAt(clock_->MonotonicNs()) + " gap: " + LostWritesText(file_) + "\n");
  if (file_.Write(pending_)) size_ += pending_.size();
  // Cleared even when the write failed, so pending_ can't grow without bound.
  pending_.clear();
}

void LineRecorder::Rotate() {
  file_.Close();
  std::filesystem::path older = path_;
  older += ".1";
  std::error_code ignored;
  std::filesystem::rename(path_, older, ignored);
  size_ = 0;
  if (!file_.Open(path_).empty()) return;  // something not a file took the name: no more log
  // Set directly, not through Append, which is what calls Rotate.
  pending_ = Header("continued");
  pendingSinceNs_ = clock_->MonotonicNs();
}

}  // namespace trv

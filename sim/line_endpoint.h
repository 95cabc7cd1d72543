// The simulator's end of the serial line: collects request frames from the
// received characters, hands them to the model, and schedules the reply
// characters after the turn-around delay, paced at 11 bit times each.
// Time is in nanoseconds on whatever clock the caller uses (virtual time in
// tests, the monotonic clock in the program).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"
#include "recording_replay.h"
#include "replay.h"

namespace lk70sim {

struct FrameRecord {
  int64_t atNs = 0;       // when the carriage return arrived
  std::string frame;      // from "<" up to, not including, the carriage return
  HeardLine heard;
  std::string device;     // addressed device, empty when none
  std::string outcome;
};

struct ScheduledByte {
  int64_t atNs;      // when the character has fully arrived at the far end
  uint8_t byte;
  Line line;         // speed and stop bits it was sent with
  Parity readAs;     // parity the listener reads it with
};

class LineEndpoint {
 public:
  explicit LineEndpoint(Model& model) : model_(model) {}

  int64_t turnaroundNs = 5'000'000;
  // The longest frame kept; longer ones are dropped whole.
  std::size_t maxFrameLength = 200;

  // Characters heard from the line: the first has fully arrived at
  // firstNs, each next one a character time later.
  void Receive(std::string_view bytes, int64_t firstNs, const HeardLine& heard);
  // Unsolicited characters (garbage on the line), starting at atNs, paced
  // at the speed the switch unit or terminal faces the line with.
  void Inject(const std::string& bytes, int64_t atNs);
  // From nowNs on the script is the equipment: its chunks go on the line at
  // their times, and the model answers nothing.
  void StartReplay(ReplayScript script, int64_t nowNs);
  // From now on the console's line log is the equipment: each frame is
  // answered from the recording (sim/recording_replay.h).
  void StartReplay(RecordingReplay recording);
  bool Replaying() const { return replay_.Active() || recording_; }

  // The next scheduled character if it is due at nowNs.
  bool PopDue(int64_t nowNs, ScheduledByte& out);
  int64_t NextByteTime() const { return queue_.empty() ? INT64_MAX : queue_.front().atNs; }
  // Time of the next event of any kind: a character or a pending change.
  int64_t NextEventTime() const;
  // Applies the changes (line settings, addresses) whose replies have left.
  void RunDueChanges(int64_t nowNs);
  bool Idle() const { return queue_.empty() && changes_.empty(); }

  const std::vector<FrameRecord>& frames() const { return frames_; }
  void ClearFrames() { frames_.clear(); }
  // Called with every frame record as it is made (the program's log file).
  std::function<void(const FrameRecord&)> onFrame;

 private:
  void FrameComplete(int64_t atNs);
  void Schedule(Outgoing out, int64_t readyNs);
  void AnswerFromRecording(int64_t atNs, FrameRecord& rec);

  Model& model_;
  std::string partial_;
  bool collecting_ = false;
  bool overflow_ = false;
  HeardLine frameLine_;
  bool frameLineSet_ = false;
  std::deque<ScheduledByte> queue_;
  struct Change { int64_t atNs; std::function<void(Model&)> apply; };
  std::deque<Change> changes_;
  std::vector<FrameRecord> frames_;
  ReplayPlayer replay_;
  std::optional<RecordingReplay> recording_;
};

}  // namespace lk70sim

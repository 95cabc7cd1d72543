/*
 * Plays the equipment's end of a half-duplex line. Incoming bytes are gathered into frames, and
 * each complete frame is answered by a recording, a replay script or the model. Whatever is to be
 * sent goes through Schedule, which gives every byte its own time in one queue, and PopDue hands
 * the bytes out as those times come. Changes to the model that must wait for a reply to finish are
 * kept with their times and run from both the receiving and the sending side.
 */
#include "line_endpoint.h"

#include <algorithm>

namespace lk70sim {

namespace {
bool SameLine(const HeardLine& a, const HeardLine& b) {
  return a.speed == b.speed && a.parity == b.parity && a.stopBits == b.stopBits;
}
}  // namespace

void LineEndpoint::Receive(std::string_view bytes, int64_t firstNs, const HeardLine& heard) {
  const int64_t charNs = CharacterNs(heard.speed);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int64_t at = firstNs + static_cast<int64_t>(i) * charNs;
    // Changes due by this byte's time are applied first, so a frame it completes meets the model
    // as it is at that moment.
    RunDueChanges(at);
    const char c = bytes[i];
    if (c == '<') {
      // A start mark begins a new frame, whatever came before it.
      partial_.assign(1, c);
      collecting_ = true;
      overflow_ = false;
      frameLine_ = heard;
      frameLineSet_ = true;
      continue;
    }
    // Bytes between a carriage return and the next start mark belong to no frame and are dropped.
    if (!collecting_) continue;
    // The settings heard at the start mark are kept; a later byte heard at others only marks the
    // frame as mixed.
    if (frameLineSet_ && !SameLine(frameLine_, heard)) frameLine_.mixed = true;
    if (c == '\r') {
      FrameComplete(at);
      continue;
    }
    // Collecting goes on after the limit, so the frame is still reported once, at its carriage
    // return. That test comes first, so a frame of exactly maxFrameLength characters passes.
    if (partial_.size() >= maxFrameLength) {
      overflow_ = true;
      continue;
    }
    partial_ += c;
  }
}

// The order of the branches sets the priority: a recording goes before a script, and the model is
// asked only when neither is in use. An overlong frame gets no answer from any of them.
void LineEndpoint::FrameComplete(int64_t atNs) {
  collecting_ = false;
  FrameRecord rec;
  rec.atNs = atNs;
  rec.frame = partial_;
  rec.heard = frameLine_;
  if (overflow_) {
    rec.outcome = "frame too long";
  } else if (recording_) {
    AnswerFromRecording(atNs, rec);
  } else if (replay_.Active()) {
    rec.outcome = "replay";
    for (const ReplayPlayer::Due& d : replay_.OnFrame(partial_, atNs)) Inject(d.bytes, d.atNs);
  } else {
    Exchange ex = model_.HandleFrame(partial_, frameLine_);
    rec.device = ex.device;
    rec.outcome = ex.outcome;
    // The turnaround is added for the model's replies only; replayed bytes come with times of
    // their own.
    if (ex.reply) Schedule(std::move(*ex.reply), atNs + turnaroundNs);
  }
  partial_.clear();
  if (onFrame) onFrame(rec);
  frames_.push_back(std::move(rec));
}

// A byte's time is the end of its character. At 9600 a character takes 1145833 ns, so a reply
// ready at 0 without a pause has bytes due at 1145833 and 2291666.
void LineEndpoint::Schedule(Outgoing out, int64_t readyNs) {
  // Half duplex: a reply waits for the one before it to finish.
  int64_t t = std::max(readyNs, queue_.empty() ? readyNs : queue_.back().atNs);
  const int64_t charNs = CharacterNs(out.sendLine.speed);
  for (const Outgoing::Part& part : out.parts) {
    t += part.pauseBeforeNs;
    // A marked part is read with a parity other than the one it was sent at.
    const Parity readAs = !part.marked ? out.readAs : out.readAs == Parity::Even ? Parity::Odd : Parity::Even;
    for (char c : part.bytes) {
      t += charNs;
      queue_.push_back(ScheduledByte{t, static_cast<uint8_t>(c), out.sendLine, readAs});
    }
  }
  // The change takes the time of the last byte, so the whole reply goes out before it applies.
  if (out.after) changes_.push_back(Change{t, std::move(out.after)});
}

void LineEndpoint::Inject(const std::string& bytes, int64_t atNs) {
  // With a redundant set the switch unit's line settings are used, otherwise those of the first
  // device, so the list must not be empty.
  const Device* facing = model_.redundant() ? model_.SwitchUnit() : &model_.devices().front();
  Outgoing out;
  out.sendLine = facing->line;
  out.readAs = facing->line.parity;
  out.parts.push_back({0, bytes});
  Schedule(std::move(out), atNs);
}

void LineEndpoint::StartReplay(ReplayScript script, int64_t nowNs) {
  replay_ = ReplayPlayer(std::move(script));
  // Bytes the script sends unasked are queued at once; the others wait for OnFrame.
  for (const ReplayPlayer::Due& d : replay_.Start(nowNs)) Inject(d.bytes, d.atNs);
}

void LineEndpoint::StartReplay(RecordingReplay recording) { recording_ = std::move(recording); }

// The recording's times are the console's: a chunk counted from the frame
// leaving the PC to its last byte arriving there. Here the frame has just
// arrived and the chunk's bytes are paced on the line after it is due.
void LineEndpoint::AnswerFromRecording(int64_t atNs, FrameRecord& rec) {
  const Device* facing = model_.redundant() ? model_.SwitchUnit() : &model_.devices().front();
  const int64_t charNs = CharacterNs(facing->line.speed);
  // Works back to when the frame left the PC. The added 1 is the carriage return, which partial_
  // does not hold.
  const int64_t sentNs = atNs - static_cast<int64_t>(partial_.size() + 1) * charNs;
  int lineNumber = 0;
  int64_t earliest = atNs;
  for (const RecordingReplay::Due& d : recording_->Answer(partial_, sentNs, lineNumber)) {
    // The recorded time is that of the chunk's last byte, so its length on the line is taken off
    // to find the start. Ten bytes at 9600 start 11458330 ns earlier, but not before the frame's
    // arrival or the previous chunk's end.
    const int64_t ready = std::max(earliest, d.atNs - static_cast<int64_t>(d.bytes.size()) * charNs);
    Inject(d.bytes, ready);
    earliest = ready + static_cast<int64_t>(d.bytes.size()) * charNs;
  }
  rec.outcome = lineNumber > 0 ? "replay: answered as after line " + std::to_string(lineNumber)
                               : "replay: no answer in the recording";
}

// Gives at most one byte per call; a caller that wants all due bytes repeats it until it returns
// false.
bool LineEndpoint::PopDue(int64_t nowNs, ScheduledByte& out) {
  RunDueChanges(nowNs);
  if (queue_.empty() || queue_.front().atNs > nowNs) return false;
  out = queue_.front();
  queue_.pop_front();
  RunDueChanges(out.atNs);
  return true;
}

// Changes count as events too, so one can fall due while no byte is waiting.
int64_t LineEndpoint::NextEventTime() const {
  int64_t t = NextByteTime();
  if (!changes_.empty()) t = std::min(t, changes_.front().atNs);
  return t;
}

void LineEndpoint::RunDueChanges(int64_t nowNs) {
  while (!changes_.empty() && changes_.front().atNs <= nowNs) {
    // The change is taken off the list before it runs. The loop stops at the first one not yet
    // due, so it relies on the list being in time order.
    auto apply = std::move(changes_.front().apply);
    changes_.pop_front();
    if (apply) apply(model_);
  }
}

}  // namespace lk70sim

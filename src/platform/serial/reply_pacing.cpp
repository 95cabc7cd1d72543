#include "platform/serial/reply_pacing.h"

#include <algorithm>

namespace trv {

namespace {

// FNV-1a: frames differ in a few characters, and a rare collision costs
// only one paced wait that ends by its time limit.
uint64_t HashOf(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (char ch : text) {
    h ^= static_cast<unsigned char>(ch);
    h *= 1099511628211ull;
  }
  return h == 0 ? 1 : h;
}

}  // namespace

ReplyPacing::Answer* ReplyPacing::Find(uint64_t frame) {
  for (Answer& a : answers_)
    if (a.frame == frame) return &a;
  return nullptr;
}

void ReplyPacing::FrameSent(std::string_view frame, int64_t nowNs, int64_t characterNs) {
  if (frame_ != 0) {
    // What the last frame brought back, for the next time it is sent.
    Answer* a = Find(frame_);
    if (a == nullptr) {
      a = &answers_[nextSlot_];
      nextSlot_ = (nextSlot_ + 1) % kFrames;
    }
    *a = Answer{frame_, received_, received_ > 0 ? lastByteNs_ - sentNs_ : 0};
  }
  frame_ = HashOf(frame);
  sentNs_ = nowNs;
  characterNs_ = characterNs;
  received_ = 0;
  pacing_ = false;
  const Answer* a = Find(frame_);
  // A one-byte answer gains nothing; none at all is a silent device.
  if (a == nullptr || a->bytes < 2) return;
  pacing_ = true;
  expected_ = a->bytes;
  // The frame's own characters leave first, then the answer comes as fast
  // as last time; one character's quiet past that ends the wait.
  wakeNs_ = nowNs + std::max<int64_t>(a->spanNs, static_cast<int64_t>(frame.size()) * characterNs) + characterNs;
}

void ReplyPacing::Received(std::size_t bytes, int64_t nowNs) {
  if (bytes == 0) return;
  received_ += bytes;
  lastByteNs_ = nowNs;
  if (!pacing_) return;
  if (received_ >= expected_) {
    pacing_ = false;  // all in: any further byte is news at once
    return;
  }
  // Later than last time, but coming: the rest at the line's pace.
  wakeNs_ = nowNs + static_cast<int64_t>(expected_ - received_ + 1) * characterNs_;
}

void ReplyPacing::Quiet() { pacing_ = false; }

void ReplyPacing::Reset() {
  answers_ = {};
  nextSlot_ = 0;
  frame_ = 0;
  received_ = 0;
  pacing_ = false;
}

std::size_t ReplyPacing::WakeCount() const {
  if (!pacing_) return 1;
  return std::min(expected_ - received_, kMostAtOnce);
}

}  // namespace trv

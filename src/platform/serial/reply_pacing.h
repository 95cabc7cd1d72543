// When to wake for a reply that is arriving: in one piece, not per byte.
//
// At 9600 baud the bytes of a reply come about a millisecond apart, and a
// wait that ends at every byte costs a poll and a read for each of them.
// Nearly every frame the console sends is one it has sent before (the poll
// requests), and the equipment answers it with as many bytes as last time.
// So the bytes that came back after each frame are remembered, and when
// the frame goes out again the terminal device is asked (VMIN, with VTIME
// 0: poll() on a tty then reports readable only once that many bytes are
// there) to wake the wait only when the bytes expected are all in. A reply
// that stays shorter is not waited for long: the wait also ends when the
// expected bytes should have been in, plus one character's time of quiet;
// then what came is read and the line is watched byte by byte again, as it
// is for any frame not seen before. Only when and how much is read
// changes: every byte still reaches the receiver as it did.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trv {

class ReplyPacing {
 public:
  // Bytes a wait may be asked to gather at most (the tty's VMIN is a byte).
  static constexpr std::size_t kMostAtOnce = 255;
  static constexpr int64_t kNone = INT64_MAX;

  // A frame went out at nowNs; what came since the last one is learnt as the
  // answer to that one. characterNs: one character's time on the line.
  void FrameSent(std::string_view frame, int64_t nowNs, int64_t characterNs);
  // Bytes read from the device at nowNs.
  void Received(std::size_t bytes, int64_t nowNs);
  // The wait found nothing more by WakeNs(): the line is quiet.
  void Quiet();
  // Forget everything learnt (another device, other line settings).
  void Reset();

  // How many bytes the device should gather before it wakes the wait: 1
  // when nothing is expected.
  std::size_t WakeCount() const;
  // When the wait must end anyway (kNone when not pacing).
  int64_t WakeNs() const { return pacing_ ? wakeNs_ : kNone; }
  bool Pacing() const { return pacing_; }

 private:
  struct Answer {
    uint64_t frame = 0;  // a hash of the frame's text; 0: unused
    std::size_t bytes = 0;
    int64_t spanNs = 0;  // from the frame's sending to the last byte
  };
  static constexpr std::size_t kFrames = 64;
  Answer* Find(uint64_t frame);

  std::array<Answer, kFrames> answers_{};
  std::size_t nextSlot_ = 0;
  // The frame in flight.
  uint64_t frame_ = 0;
  int64_t sentNs_ = 0;
  int64_t characterNs_ = 0;
  std::size_t received_ = 0;
  int64_t lastByteNs_ = 0;
  // Pacing the answer: expected_ bytes, the wait ending by wakeNs_.
  bool pacing_ = false;
  std::size_t expected_ = 0;
  int64_t wakeNs_ = 0;
};

}  // namespace trv

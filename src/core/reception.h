// Reply reception: the characters received since the frame went out, up to
// the reply's end mark "]".
//
// Reception never stops while a frame goes out: whatever the line and its
// turn-around, the answer may begin before the console has seen its own
// last character leave (a pty behind a network server, a USB adapter
// without a UART, fast two-wire equipment). Instead, where a two-wire line
// hears the frame itself, exactly the frame's own characters are dropped
// where they come back, at the start, in order; the first character that
// is not the next one of the frame ends the echo, so an answer that follows
// at once is kept whole.
//
// Characters that arrived with a parity or framing error are kept as their
// data bits and marked; whether a mark spoils the reply depends on where it
// falls (core/reply_check.h), so a glitch at the turn-around before the
// reply's head costs nothing.
#pragma once

#include <bitset>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

#include "core/bounded_text.h"

namespace trv {

class SerialService;

// Takes each chunk the line brought, as it came (the line's black box).
using ChunkRecorder = std::function<void(std::string_view chunk)>;

class Reception {
 public:
  // Characters kept, as the serial service's receive buffer holds them.
  static constexpr std::size_t kCapacity = 175;

  // Forgets everything collected (what follows is a new reply; the echo,
  // if any, is over). The frame stays: a reply that comes after one that
  // answered something else is still checked against it.
  void Reset();
  // As Reset, for the frame about to be sent: its echo is dropped, and the
  // reply is checked against it.
  void StartFor(std::string_view frame);
  // Drains the serial service's received characters (handed to the
  // recorder, when there is one, as one chunk).
  void Collect(SerialService& serial);
  // Handed in by the link, which owns the recorder: reception stays below it.
  void RecordTo(ChunkRecorder recorder) { recorder_ = std::move(recorder); }
  // One received character: 0-255, plus kCharacterError when it arrived
  // with a parity or framing error.
  void Put(int ch);
  // Characters as received without error, one after another.
  void Feed(std::string_view bytes);

  // A whole reply is in: its "]" has come.
  bool Complete() const { return complete_; }
  // What was collected (the reply, once complete). Every byte value is
  // kept, NUL included: fault-status decoders read characters by position.
  std::string_view Text() const { return text_.view(); }
  // The frame the reply answers, as sent (empty when none was).
  std::string_view Frame() const { return frame_.view(); }
  // Whether a character at or after position from arrived with an error.
  bool MarkedFrom(std::size_t from) const;
  // Drops what stands before position at (noise, an echo before the head).
  void DropBefore(std::size_t at);

 private:
  BoundedText<kCapacity + 1> text_;
  std::bitset<kCapacity> marks_;
  bool complete_ = false;
  // A reply outgrew the buffer: the rest of it, up to its "]", is dropped,
  // so no decoder ever sees a cut reply. The next frame ends the discard in
  // any case, so one burst of junk costs at most the request it came with.
  bool discarding_ = false;
  BoundedText<149> frame_;
  std::size_t echoAt_ = 0;  // next frame character its echo would bring
  bool echoOver_ = true;
  ChunkRecorder recorder_;
};

}  // namespace trv

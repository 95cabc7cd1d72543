// Turns the bytes a terminal sends for keystrokes into the PC keyboard's
// byte stream: an ordinary key as one byte, an extended key (function keys,
// cursor keys, Alt combinations) as 0 followed by its scan code.
//
// Escape sequences of xterm and its relatives are recognised (ESC O P..S,
// ESC [ n ~, ESC [ A..D/H/F with or without modifier parameters, ESC O A..D/H/F,
// the Linux console's ESC [ [ A..E); Alt arrives as an ESC prefix. An ESC
// with nothing after it within kLoneEscapeNs is the Esc key. Typed UTF-8
// characters become their PC character-set byte, or are dropped when it has
// none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace trv {

class KeyDecoder {
 public:
  static constexpr int64_t kLoneEscapeNs = 50'000'000;

  // One byte from the terminal, received at nowNs.
  void Feed(uint8_t byte, int64_t nowNs);
  // Lets a waiting ESC stand alone once its time is up.
  void Expire(int64_t nowNs);
  // When Expire() has something to do, or INT64_MAX.
  int64_t DeadlineNs() const;

  bool HasKey() const { return !keys_.empty(); }
  int NextKey();  // -1 when none
  std::size_t Queued() const { return keys_.size(); }
  // True while the start of an escape sequence or UTF-8 character is held.
  bool Partial() const { return !held_.empty() || utf8Need_ > 0; }

 private:
  void Ordinary(uint8_t byte);
  void Extended(int scanCode);
  void FinishSequence();
  void FlushHeld();  // the held bytes as they stand, after their time is up

  std::deque<int> keys_;
  std::string held_;        // ESC and what followed it so far
  int64_t heldSinceNs_ = 0;
  bool lastWasCr_ = false;
  char32_t utf8Value_ = 0;
  int utf8Need_ = 0;
};

}  // namespace trv

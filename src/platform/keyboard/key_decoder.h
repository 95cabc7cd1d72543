// Turns the bytes a terminal sends for keystrokes into the PC keyboard's
// byte stream: an ordinary key as one byte, an extended key (function keys,
// cursor keys, Alt combinations) as 0 followed by its scan code.
//
// The escape sequences are not a table of ours: libtermkey matches the key
// strings of the terminal's own terminfo entry (vt100's ESC O t for F5, the
// Linux console's ESC [ [ A for F1, ...) and, besides them, every ECMA-48
// CSI and SS3 sequence (xterm's cursor and function keys in either keypad
// mode, with or without modifiers). Alt arrives as an ESC prefix or as an
// 8-bit meta byte (raw, or UTF-8 encoded in a UTF-8 locale).
//
// Timing: an ESC with nothing after it is the Esc key once kLoneEscapeNs
// have passed, short enough for Esc to give up an entry within half a
// second; once a sequence has begun (ESC and at least one more byte, or the
// start of a UTF-8 character) the rest is awaited for kSequenceRestNs, long
// enough for a keystroke split over a slow remote link. Function keys
// beyond F10 (xterm's F13 to F24 for Shift+F1 .. Shift+F12, and so on) have
// no console key and are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct TermKey;

namespace trv {

class KeyDecoder {
 public:
  static constexpr int64_t kLoneEscapeNs = 300'000'000;
  static constexpr int64_t kSequenceRestNs = 1'500'000'000;

  enum class Encoding { Utf8, EightBit };

  // term: the terminfo entry to take key strings from (an unknown or empty
  // name leaves the CSI/SS3 forms only).
  explicit KeyDecoder(const std::string& term = "xterm", Encoding encoding = Encoding::Utf8);
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // One byte from the terminal, received at nowNs.
  void Feed(uint8_t byte, int64_t nowNs);
  // Lets held bytes stand as they are once their time is up.
  void Expire(int64_t nowNs);
  // When Expire() has something to do, or INT64_MAX.
  int64_t DeadlineNs() const;

  bool HasKey() const { return !keys_.empty(); }
  int NextKey();  // -1 when none
  // The key byte `offset` places ahead, left queued; -1 when none.
  int PeekKey(std::size_t offset) const { return offset < keys_.size() ? keys_[offset] : -1; }
  std::size_t Queued() const { return keys_.size(); }
  // True while the start of an escape sequence or UTF-8 character is held.
  bool Partial() const { return Held() > 0; }

 private:
  std::size_t Held() const;
  void Take(bool force);  // moves decoded keys into keys_
  // Held bytes whose time is up: a lone ESC or a two-byte start stands as
  // typed; a longer escape sequence cut short is no key and is dropped.
  void ForceHeld();
  void DropHeld();
  void Ordinary(uint8_t byte) { keys_.push_back(byte); }
  void Extended(int scanCode);

  std::string_view HeldBytes() const;
  bool HeldIsStartOfTerminfoKey() const;
  enum class SequenceCheck {
    Pass,          // byte goes to libtermkey
    DropWithRest,  // no key: dropped with the rest up to its final byte
    DropWithByte,  // no key: dropped, this final byte with it
    DropBefore,    // the sequence is broken off; byte starts afresh
  };
  SequenceCheck CheckControlSequence(uint8_t byte) const;

  TermKey* tk_ = nullptr;
  // The terminal's key strings from the terminfo database. libtermkey
  // already matches them; they are kept here only so that a held prefix of
  // one (the Linux console's "ESC [ [" of F1) waits for its rest instead of
  // being taken as a complete CSI sequence.
  std::vector<std::string> terminfoKeys_;
  std::string recent_;        // the last bytes pushed, at least all held ones
  std::deque<int> keys_;
  uint8_t firstHeld_ = 0;     // the first byte of what is held
  int64_t heldSinceNs_ = 0;
  bool lastWasCr_ = false;
  bool skippingRest_ = false;  // inside an over-long sequence
};

}  // namespace trv

// The keyboard of the terminal the program was started in.
//
// The display (ncurses) owns the terminal's modes; this reads the same input
// descriptor directly and turns what the terminal sends into the PC
// keyboard's byte stream (KeyDecoder, which matches the terminal's terminfo
// key strings). It
// never blocks: bytes are taken only when poll() says they are there, and a
// lone Esc waiting for its short delay is reported through
// PendingDeadlineNs() for the caller's wait.
#pragma once

#include <cstdint>
#include <string>

#include "platform/time/clock.h"
#include "platform/keyboard/key_decoder.h"
#include "platform/keyboard/keyboard.h"

namespace trv {

class TtyKeyboard : public Keyboard {
 public:
  // The key strings are those of the terminfo entry named by TERM; the
  // encoding of typed characters follows the locale (LC_ALL, LC_CTYPE, LANG).
  explicit TtyKeyboard(Clock& clock, int fd = 0);
  TtyKeyboard(Clock& clock, int fd, const std::string& term, KeyDecoder::Encoding encoding)
      : clock_(clock), fd_(fd), decoder_(term, encoding) {}

  bool KeyWaiting() override;
  int ReadKey() override;
  int PeekKey(std::size_t offset) override;
  // The descriptor to wait on; -1 while enough keys are already queued, so
  // that keys the program is not reading yet do not wake it over and over.
  int Fd() const override;
  void Collect() override;
  int64_t PendingDeadlineNs() const override { return decoder_.DeadlineNs(); }
  bool Gone() const override { return closed_; }

 private:
  static constexpr std::size_t kQueueLimit = 64;

  Clock& clock_;
  int fd_;
  bool closed_ = false;  // the terminal has gone (end of input)
  KeyDecoder decoder_;
};

}  // namespace trv

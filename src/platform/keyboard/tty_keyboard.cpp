/*
 * Pulls bytes from the terminal descriptor through decoder_ into its queue of key bytes, without
 * blocking. Collect() does the reading, and the key calls run it only when the queue cannot answer
 * them. Once closed_ is set it stays set, but keys already queued can still be read.
 */
#include "platform/keyboard/tty_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace trv {

namespace {

std::string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? v : fallback;
}

// The locale's character set as the C library would choose it, without
// changing the process's locale.
KeyDecoder::Encoding LocaleEncoding() {
  // An empty variable counts as unset, so LANG decides when the other two are empty.
  std::string locale = EnvOr("LC_ALL", "");
  if (locale.empty()) locale = EnvOr("LC_CTYPE", "");
  if (locale.empty()) locale = EnvOr("LANG", "");
  for (char& c : locale) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool utf8 = locale.find("utf-8") != std::string::npos ||
                    locale.find("utf8") != std::string::npos;
  return utf8 ? KeyDecoder::Encoding::Utf8 : KeyDecoder::Encoding::EightBit;
}

}  // namespace

TtyKeyboard::TtyKeyboard(Clock& clock, int fd)
    : TtyKeyboard(clock, fd, EnvOr("TERM", "xterm"), LocaleEncoding()) {}

void TtyKeyboard::Collect() {
  // Runs even when no input is ready, or a lone ESC would never become a key.
  decoder_.Expire(clock_.MonotonicNs());
  // The limit is tested between reads, so 63 queued entries still admit up to 64 more bytes.
  while (!closed_ && decoder_.Queued() < kQueueLimit) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (!(p.revents & POLLIN)) {
      // Hang-up or error without data: the terminal is gone.
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) closed_ = true;
      break;
    }
    unsigned char bytes[64];
    const ssize_t n = read(fd_, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      closed_ = true;
      break;
    }
    // One time serves the whole read, so its bytes cannot time out against each other.
    const int64_t now = clock_.MonotonicNs();
    for (ssize_t i = 0; i < n; ++i) decoder_.Feed(bytes[i], now);
  }
}

bool TtyKeyboard::KeyWaiting() {
  if (!decoder_.HasKey()) Collect();
  return decoder_.HasKey();
}

int TtyKeyboard::ReadKey() {
  if (!decoder_.HasKey()) Collect();
  return decoder_.NextKey();
}

int TtyKeyboard::PeekKey(std::size_t offset) {
  if (decoder_.Queued() <= offset) Collect();
  return decoder_.PeekKey(offset);
}

int TtyKeyboard::Fd() const {
  if (closed_ || decoder_.Queued() >= kQueueLimit) return -1;
  return fd_;
}

}  // namespace trv

/*
 * Moves terminal bytes into the decoder without blocking, and polls the terminal only when no
 * decoded key is left. After closed_ is set nothing more is read, but keys already decoded still
 * come out.
 */
#include "platform/tty_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace trv {

void TtyKeyboard::Collect() {
  decoder_.Expire(clock_.MonotonicNs());
  while (!closed_ && decoder_.Queued() < kQueueLimit) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    // POLLIN is tested first, so input still pending at a hang-up is read before the terminal
    // counts as closed.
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

int TtyKeyboard::Fd() const {
  // A full queue also hides the descriptor; otherwise unread input would end every wait at once.
  if (closed_ || decoder_.Queued() >= kQueueLimit) return -1;
  return fd_;
}

}  // namespace trv

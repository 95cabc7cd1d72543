#include "http/streamed_body.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace trv {

std::unique_ptr<StreamedBody> StreamedBody::Start(Producer producer) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
  std::unique_ptr<StreamedBody> body(new StreamedBody);
  body->readFd_ = fds[0];
  body->writeFd_ = fds[1];
  StreamedBody* self = body.get();
  try {
    body->producer_ = std::thread([self, produce = std::move(producer)] {
      const std::string failure = produce([self](std::string_view text) { return self->WriteAll(text); });
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->failure_ = failure;
      self->ended_ = true;
      // The reader sees the end once it has taken what was written.
      shutdown(self->writeFd_, SHUT_WR);
      self->changed_.notify_all();
    });
  } catch (const std::system_error&) {
    return nullptr;  // the destructor closes the pair
  }
  std::unique_lock<std::mutex> lock(self->mutex_);
  self->changed_.wait(lock, [self] { return self->wrote_ || self->ended_; });
  return body;
}

StreamedBody::~StreamedBody() {
  // A client gone before the end: the producer's next write fails.
  if (readFd_ >= 0) shutdown(readFd_, SHUT_RDWR);
  if (producer_.joinable()) producer_.join();
  if (readFd_ >= 0) close(readFd_);
  if (writeFd_ >= 0) close(writeFd_);
}

bool StreamedBody::WriteAll(std::string_view text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!wrote_ && !text.empty()) {
      wrote_ = true;
      changed_.notify_all();
    }
  }
  while (!text.empty()) {
    // MSG_NOSIGNAL: a reader gone is an error here, not a SIGPIPE.
    const ssize_t n = send(writeFd_, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool StreamedBody::FailedAtOnce(std::string& why) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (wrote_ || !ended_ || failure_.empty()) return false;
  why = failure_;
  return true;
}

ssize_t StreamedBody::Read(char* buffer, std::size_t max) {
  for (;;) {
    const ssize_t n = recv(readFd_, buffer, max, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) return n;
    if (n < 0) return -1;
    // The end: whole, or cut by a failure.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
    return failure_.empty() ? 0 : -1;
  }
}

}  // namespace trv

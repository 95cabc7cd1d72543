/*
 * Takes text commands from clients of a unix stream socket and writes each answer back to its
 * sender. The caller lets AddPollFds extend its poll list, polls, and passes the same list to
 * Serve, which matches entries to clients purely by their order. The class owns the listening
 * socket and the client descriptors.
 */
#include "control_socket.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace lk70sim {

namespace {

// A client that sends this much without a line's end is not sending commands.
constexpr std::size_t kClientPendingLimit = 65536;

}  // namespace

// Makes one read of at most 512 bytes, so call it once poll has reported the descriptor. With "lo"
// pending, "ck\nst" runs "lock" and keeps "st" for the next call.
bool CommandStream::Read(const std::function<void(const std::string& line)>& run, std::size_t maxPending) {
  char buf[512];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  pending.append(buf, static_cast<std::size_t>(n));
  if (maxPending != 0 && pending.size() > maxPending) return false;
  for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
    const std::string line = pending.substr(0, nl);
    pending.erase(0, nl + 1);
    run(line);
  }
  return true;
}

// Relies on SIGPIPE being ignored, as Program::Loop arranges: a closed far end then shows up as a
// failed write instead of ending the process.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

ControlSocket::~ControlSocket() {
  for (const CommandStream& c : clients_) close(c.fd);
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(path_.c_str());
  }
}

bool ControlSocket::Listen(const std::string& path, std::string& error) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) {
    error = "control socket path too long";
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // A socket file left at this path would make bind fail with "address already in use".
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
    // The text is built before close, which may overwrite errno.
    error = "control socket " + path + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  listenFd_ = fd;
  path_ = path;
  return true;
}

void ControlSocket::AddPollFds(std::vector<pollfd>& fds) const {
  if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
  for (const CommandStream& c : clients_) fds.push_back({c.fd, POLLIN, 0});
}

void ControlSocket::Serve(const std::vector<pollfd>& fds, std::size_t first, const RunCommand& run) {
  std::size_t k = first;
  const bool incoming = listenFd_ >= 0 && (fds[k++].revents & POLLIN);
  std::vector<CommandStream> keep;
  for (CommandStream& c : clients_) {
    const short ev = k < fds.size() ? fds[k++].revents : 0;
    bool open = true;
    if (ev & (POLLIN | POLLHUP | POLLERR)) {
      open = c.Read([&](const std::string& line) { WriteAll(c.fd, run(line)); }, kClientPendingLimit);
    }
    if (open) {
      keep.push_back(std::move(c));
    } else {
      close(c.fd);
    }
  }
  clients_ = std::move(keep);
  // Accepted only after the walk: a new client has no entry in fds, and its data is first looked
  // at after the next poll.
  if (incoming) {
    const int c = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c >= 0) clients_.push_back({c, {}});
  }
}

}  // namespace lk70sim

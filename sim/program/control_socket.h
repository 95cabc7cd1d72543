// Where control commands come from while the simulator runs: standard
// input and the clients of a unix socket, each a stream of text lines.
#pragma once

#include <poll.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace lk70sim {

// Runs one command line; returns its answer.
using RunCommand = std::function<std::string(const std::string& line)>;

// One descriptor's unfinished line.
struct CommandStream {
  int fd = -1;
  std::string pending;
  // Reads what has come and runs each complete line. False at the end of
  // the stream, on an error, or when more than maxPending bytes (0: no
  // limit) come without a line's end.
  bool Read(const std::function<void(const std::string& line)>& run, std::size_t maxPending = 0);
};

class ControlSocket {
 public:
  ControlSocket() = default;
  ControlSocket(const ControlSocket&) = delete;
  ControlSocket& operator=(const ControlSocket&) = delete;
  // Closes every client and the socket, and removes its path.
  ~ControlSocket();

  bool Listen(const std::string& path, std::string& error);

  // The listening socket (when open), then one descriptor per client.
  void AddPollFds(std::vector<pollfd>& fds) const;
  // After poll: fds[first] onwards are those AddPollFds added. Runs every
  // complete line a client sent and writes the answer back to it.
  void Serve(const std::vector<pollfd>& fds, std::size_t first, const RunCommand& run);

 private:
  int listenFd_ = -1;
  std::string path_;
  std::vector<CommandStream> clients_;
};

// The whole text, through interruptions and short writes; gives up quietly
// when the far end has gone.
void WriteAll(int fd, const std::string& text);

}  // namespace lk70sim

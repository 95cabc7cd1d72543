// A loopback TCP port nothing listens on at the moment of asking, for a
// server a test starts.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace trv::testing {

inline int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof(a);
  // A port the system picks on loopback; 0 ("any") if it cannot, so that
  // the caller's own bind fails plainly.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
    a.sin_port = 0;
  close(fd);
  return ntohs(a.sin_port);
}

}  // namespace trv::testing

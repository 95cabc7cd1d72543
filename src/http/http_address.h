// The address the HTTP server listens on, as TRV_LK70_HTTP gives it.
#pragma once

#include <netinet/in.h>

#include <string>

namespace trv {

struct HttpAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
  std::string text;  // as printed: 127.0.0.1:8070, [::1]:8070
  bool loopback = true;
};

// "PORT", ":PORT", "ADDR:PORT" or "[IPv6]:PORT", with a numeric address
// or "localhost". Without an address the server stays on 127.0.0.1: a
// station network sees it only when an address is written out. No name is
// looked up. False with the reason in problem.
bool ReadHttpAddress(const std::string& value, HttpAddress& out, std::string& problem);

}  // namespace trv

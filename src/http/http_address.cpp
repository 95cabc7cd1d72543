/*
 * Turns the text of a listening address into a filled socket address. ReadHttpAddress() splits
 * host from port, checks the port, then tries the host as IPv4 and after that as IPv6. The output
 * is reset first and filled only on success, so a refused text leaves the defaults there.
 */
#include "http/http_address.h"

#include <arpa/inet.h>

#include <cstring>

namespace trv {

namespace {

bool ReadPort(const std::string& text, int& port) {
  // Five digits reach 99999 at most, so the sum cannot overflow before the range check. Signs and
  // spaces are refused, leading zeros pass.
  if (text.empty() || text.size() > 5) return false;
  port = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    port = port * 10 + (ch - '0');
  }
  return port >= 1 && port <= 65535;
}

}  // namespace

bool ReadHttpAddress(const std::string& value, HttpAddress& out, std::string& problem) {
  out = HttpAddress{};
  std::string host, portText;
  if (!value.empty() && value[0] == '[') {
    const std::size_t close = value.find(']');
    if (close == std::string::npos || close + 1 >= value.size() || value[close + 1] != ':') {
      problem = "'" + value + "' is not [IPv6-ADDRESS]:PORT";
      return false;
    }
    // For "[::1]:8070" close is 4, which gives the host "::1" and the port text "8070".
    host = value.substr(1, close - 1);
    portText = value.substr(close + 2);
    if (host.find(':') == std::string::npos) {
      problem = "'" + host + "' in brackets is no IPv6 address";
      return false;
    }
  } else {
    // Splitting at the last colon leaves "::1" as host of "::1:8070"; the colon still in it shows
    // that brackets are needed.
    const std::size_t colon = value.rfind(':');
    if (colon == std::string::npos) {
      portText = value;
    } else {
      host = value.substr(0, colon);
      portText = value.substr(colon + 1);
      if (host.find(':') != std::string::npos) {
        problem = "an IPv6 address is written in brackets: [" + host + "]:" + portText;
        return false;
      }
    }
  }
  int port = 0;
  if (!ReadPort(portText, port)) {
    problem = "'" + value + "' has no port 1-65535 (ADDRESS:PORT or PORT)";
    return false;
  }
  if (host.empty() || host == "localhost") host = "127.0.0.1";
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    auto* sin = reinterpret_cast<sockaddr_in*>(&out.address);
    sin->sin_family = AF_INET;
    sin->sin_port = htons(static_cast<uint16_t>(port));
    sin->sin_addr = v4;
    out.length = sizeof(sockaddr_in);
    out.loopback = (ntohl(v4.s_addr) >> 24) == 127;
    out.text = host + ":" + portText;
  } else if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    auto* sin6 = reinterpret_cast<sockaddr_in6*>(&out.address);
    sin6->sin6_family = AF_INET6;
    sin6->sin6_port = htons(static_cast<uint16_t>(port));
    sin6->sin6_addr = v6;
    out.length = sizeof(sockaddr_in6);
    out.loopback = IN6_IS_ADDR_LOOPBACK(&v6);
    out.text = "[" + host + "]:" + portText;
  } else {
    problem = "'" + host + "' is no numeric IPv4 or IPv6 address (no name is looked up)";
    return false;
  }
  out.text = out.text.substr(0, out.text.size() - portText.size()) + std::to_string(port);
  return true;
}

}  // namespace trv

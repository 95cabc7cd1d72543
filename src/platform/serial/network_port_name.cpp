#include "platform/serial/network_port_name.h"

#include <errno.h>
#include <netdb.h>

#include <cstring>

#include "platform/serial/serial_service.h"

namespace trv {

namespace {

constexpr std::string_view kRfc2217Prefix = "rfc2217://";
constexpr std::string_view kSocketPrefix = "socket://";

// The five-digit limit keeps the value at 99999 or less, so it cannot overflow. Leading zeros
// pass: "00080" gives 80, while "0" and "70000" fail the range test.
bool ValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

bool IsNetworkPortName(std::string_view name) {
  return name.starts_with(kRfc2217Prefix) || name.starts_with(kSocketPrefix);
}

std::string DescribeNetworkPortName(const std::string& name) {
  NetworkPortName parsed;
  return ParseNetworkPortName(name, parsed) ? "  network port (not tried)"
                                            : "  not a well-formed network port name";
}

// On false, parsed may already hold a new kind beside its old host and port, so use it only after
// true.
bool ParseNetworkPortName(std::string_view name, NetworkPortName& parsed) {
  std::string_view rest;
  if (name.starts_with(kRfc2217Prefix)) {
    parsed.kind = NetworkLineKind::kRfc2217;
    rest = name.substr(kRfc2217Prefix.size());
  } else if (name.starts_with(kSocketPrefix)) {
    parsed.kind = NetworkLineKind::kRawTcp;
    rest = name.substr(kSocketPrefix.size());
  } else {
    return false;
  }
  // Options go before the slash, so "box:2001/?x" becomes "box:2001". Without a "?", find gives
  // npos and substr keeps everything.
  rest = rest.substr(0, rest.find('?'));
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::string_view host;
  std::string_view port;
  if (rest.starts_with("[")) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return false;
    // For "[::1]:2001" close is 4: the host is the 3 characters from 1, the port starts at 6.
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return false;  // IPv6 needs brackets
  }
  if (host.empty() || host.find_first_of("/ ") != std::string_view::npos || !ValidPort(port)) return false;
  parsed.host.assign(host);
  parsed.port.assign(port);
  return true;
}

std::vector<NetworkAddress> ResolveNetworkPort(const NetworkPortName& name, std::string* error) {
  std::vector<NetworkAddress> found;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // A numeric address first: no resolver is asked for it.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  int result = getaddrinfo(name.host.c_str(), name.port.c_str(), &hints, &list);
  // EAI_NONAME here means the host is not a numeric address; other errors are reported without a
  // second lookup.
  if (result == EAI_NONAME) {
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    result = getaddrinfo(name.host.c_str(), name.port.c_str(), &hints, &list);
  }
  if (result != 0) {
    if (error != nullptr) *error = gai_strerror(result);
    return found;
  }
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    // The copy below must fit in a sockaddr_storage.
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    NetworkAddress address;
    std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    address.family = a->ai_family;
    found.push_back(address);
  }
  freeaddrinfo(list);
  if (found.empty() && error != nullptr) *error = "no usable address";
  return found;
}

int StatusForConnectErrno(int error) {
  switch (error) {
    case ECONNREFUSED:
      return kSerialConnectionRefused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
    case ETIMEDOUT:
      return kSerialNoRoute;
    default:
      return kSerialOtherError;
  }
}

// For nullptr, OpenName shows the errno text alone.
const char* NetworkOpenStatusReason(int status) {
  switch (status) {
    case kSerialConnectionRefused: return "connection refused";
    case kSerialUnknownHost: return "unknown host or malformed network port name";
    case kSerialNoRoute: return "no route to host or no answer in time";
    default: return nullptr;
  }
}

}  // namespace trv

// The names of network serial ports and the addresses behind them.
//
//   rfc2217://HOST:PORT   telnet with the COM-PORT-OPTION (RFC 2217)
//   socket://HOST:PORT    raw TCP, the server's port settings fixed on its side
//
// HOST is an IPv4 address, an IPv6 address in brackets ([::1]) or a name;
// PORT a decimal number 1-65535. Anything after a "?" (options some serial
// tools take there) is not read.
#pragma once

#include <sys/socket.h>

#include <string>
#include <string_view>
#include <vector>

namespace trv {

enum class NetworkLineKind { kRfc2217, kRawTcp };

struct NetworkPortName {
  NetworkLineKind kind = NetworkLineKind::kRfc2217;
  std::string host;
  std::string port;
};

struct NetworkAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = AF_UNSPEC;
};

// True when the name has one of the network forms (well formed or not), so
// that it is not taken for a device path.
bool IsNetworkPortName(std::string_view name);
// False when the name is not a well-formed network port name.
bool ParseNetworkPortName(std::string_view name, NetworkPortName& parsed);
// What follows such a name in the COM port listing (it is not tried).
std::string DescribeNetworkPortName(const std::string& name);
// The addresses of the name, or none. A numeric address is converted at
// once; a host name goes to the system's resolver, which may take up to its
// own time-out when no name server answers (called at open only).
// error, if given, receives the resolver's reason when nothing is found.
std::vector<NetworkAddress> ResolveNetworkPort(const NetworkPortName& name, std::string* error = nullptr);

// The open status for a failed connect (errno), one of kSerialConnectionRefused,
// kSerialNoRoute or kSerialOtherError.
int StatusForConnectErrno(int error);
// A short text for a network open status ("connection refused"...), or
// nullptr for another status.
const char* NetworkOpenStatusReason(int status);

}  // namespace trv

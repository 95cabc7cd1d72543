#include "platform/serial/line_kinds.h"

#include <cstdlib>
#include <string>

#include "platform/serial/network_port_name.h"
#include "platform/serial/network_serial.h"
#include "platform/serial/port_listing.h"
#include "platform/serial/termios_serial.h"

namespace trv {

namespace {

std::unique_ptr<SerialService> MakeTtyLine(Clock& clock) { return std::make_unique<TermiosSerial>(clock); }

std::unique_ptr<SerialService> MakeNetworkLine(Clock& clock) { return std::make_unique<NetworkSerial>(clock); }

// The one place where the kinds of line are registered. The first row is
// the line the console has before any port is opened.
constexpr LineKind kLineKinds[] = {
    // A UART, a USB adapter, a pty.
    {"", "a device path", MakeTtyLine, DescribeSerialDevice},
    // A network serial server: telnet with the COM-PORT-OPTION, or raw TCP
    // with the server's port settings fixed on its side.
    {"rfc2217", "rfc2217://HOST:PORT", MakeNetworkLine, DescribeNetworkPortName},
    {"socket", "socket://HOST:PORT", MakeNetworkLine, DescribeNetworkPortName},
};

bool SchemeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

}  // namespace

std::span<const LineKind> LineKinds() { return kLineKinds; }

std::string PortNameOf(int comPortIndex) {
  if (comPortIndex < 0 || comPortIndex > 3) return "";
  const std::string variable = "TRV_LK70_COM" + std::to_string(comPortIndex + 1);
  const char* named = std::getenv(variable.c_str());
  if (named != nullptr && named[0] != '\0') return named;
  return "/dev/ttyS" + std::to_string(comPortIndex);
}

std::string_view PortNameScheme(std::string_view name) {
  const std::size_t end = name.find("://");
  if (end == std::string_view::npos || end == 0) return {};
  const std::string_view scheme = name.substr(0, end);
  for (char c : scheme) {
    if (!SchemeCharacter(c)) return {};
  }
  return scheme;
}

const LineKind* FindLineKind(std::string_view portName) {
  const std::string_view scheme = PortNameScheme(portName);
  for (const LineKind& kind : kLineKinds) {
    if (kind.scheme == scheme) return &kind;
  }
  return nullptr;
}

std::string KnownPortNameForms() {
  std::string forms;
  for (const LineKind& kind : kLineKinds) {
    if (!forms.empty()) forms += ", ";
    forms += kind.form;
  }
  return forms;
}

}  // namespace trv

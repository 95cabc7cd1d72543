// The kinds of line the program can talk over, one row each, keyed by the
// scheme of the port's name (TRV_LK70_COM1..4): no scheme for a device
// path (/dev/ttyS0, /dev/ttyUSB0, the /dev/ttySn a bare COM index means),
// "rfc2217" and "socket" for a network serial server. A new kind of line is
// one implementation of SerialService and one row in line_kinds.cpp.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/serial/serial_service.h"
#include "platform/time/clock.h"

namespace trv {

struct LineKind {
  // What the port's name starts with before "://"; empty: a device path.
  std::string_view scheme;
  // How such a name is written, for the operator.
  std::string_view form;
  // A closed line of this kind. Rows that share it share the line: a
  // reopen under another of its schemes keeps the same one.
  std::unique_ptr<SerialService> (*make)(Clock& clock);
  // What follows the name in the COM port listing: where it leads and
  // whether it opens, as far as can be told without opening the line.
  std::string (*describe)(const std::string& name);
};

std::span<const LineKind> LineKinds();

// The name of COM port index 0..3: TRV_LK70_COM1..4 when set, else
// /dev/ttyS0../dev/ttyS3; "" for another index.
std::string PortNameOf(int comPortIndex);

// The scheme of a port's name: the letters, digits, "+", "-" and "." before
// "://" at its start; empty when it has none (a device path).
std::string_view PortNameScheme(std::string_view name);
// The row for that name's scheme, or nullptr when no kind of line has it.
const LineKind* FindLineKind(std::string_view portName);
// For a name whose scheme no row has: the names the program takes.
std::string KnownPortNameForms();

}  // namespace trv

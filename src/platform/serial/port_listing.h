// What COM1 to COM4 mean on this host and which serial devices it has, for
// trv_lk70 --list-ports and the set-up dialogue: each device is opened as
// the console would open it (no wait, no controlling terminal) and its lock
// tried, so that the list says which of them open and which another
// program holds. Nothing is sent; a port that opens is closed at once.
#pragma once

#include <string>
#include <vector>

namespace trv {

// Where the listing looks: the host's folders, or a test's.
struct PortListingPlaces {
  std::string dev = "/dev";
  std::string sysClassTty = "/sys/class/tty";
};

// A device's state as an open shows it: "opens", "held by another
// program", "no such device", "permission denied", ...
std::string ProbeSerialDevice(const std::string& path);

// What follows a device path in the listing: " -> DEVICE" where it is a
// link, and its state.
std::string DescribeSerialDevice(const std::string& path);

// "COMn  NAME[ -> DEVICE]  STATE", with where the name comes from; the
// kind of line the name has (line_kinds.h) says what follows the name.
std::string ComPortMeaning(int comPortIndex);

// The whole listing: the four COM ports, then every /dev/serial/by-id/
// name and every tty device with hardware behind it.
std::string ListPorts(const PortListingPlaces& places = {});

}  // namespace trv

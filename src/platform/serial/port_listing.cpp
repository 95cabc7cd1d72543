#include "platform/serial/port_listing.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/serial/line_kinds.h"

namespace trv {

namespace {

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  // ttyS2 before ttyS10: by length, then by text.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return names;
}

// " -> /dev/ttyUSB0" for a symbolic link, "" otherwise.
std::string Target(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return "";
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return " -> (missing)";
  return std::string(" -> ") + resolved;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char ch : text) {
    if (ch < 0x20 || ch == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", ch);
      out += escaped;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

}  // namespace

std::string ProbeSerialDevice(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    switch (error) {
      case ENOENT:
      case ENXIO:
      case ENODEV:
        return "no such device";
      case EACCES:
        return "permission denied (the device's owner and group: ls -l " + Printable(path) + ")";
      case EPERM:
        return "refused by the system (a service's DeviceAllow=, a security module)";
      case EBUSY:
        return "held by another program (opened exclusively)";
      case EIO:
        return "no hardware behind it";
      default:
        return std::strerror(error);
    }
  }
  std::string state = "opens";
  if (!isatty(fd)) {
    state = "not a serial line";
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    state = errno == EWOULDBLOCK ? "held by another program" : std::strerror(errno);
  }
  ::close(fd);  // the lock, if taken, goes with it
  return state;
}

std::string DescribeSerialDevice(const std::string& path) { return Target(path) + "  " + ProbeSerialDevice(path); }

std::string ComPortMeaning(int comPortIndex) {
  const std::string variable = "TRV_LK70_COM" + std::to_string(comPortIndex + 1);
  const char* set = std::getenv(variable.c_str());
  const bool named = set != nullptr && set[0] != '\0';
  const std::string path = PortNameOf(comPortIndex);
  std::string line = "COM" + std::to_string(comPortIndex + 1) + "  " + Printable(path);
  const LineKind* kind = FindLineKind(path);
  line += kind != nullptr ? kind->describe(path) : "  no kind of line has this name's scheme";
  return line + (named ? "  (" + variable + ")" : "  (default; " + variable + " unset)");
}

std::string ListPorts(const PortListingPlaces& places) {
  std::string out = "COM ports (trv_lk.ini's com_port 0 to 3):\n";
  for (int i = 0; i < 4; ++i) out += "  " + ComPortMeaning(i) + "\n";

  out += "\nSerial devices found:\n";
  std::size_t found = 0;
  const std::string byId = places.dev + "/serial/by-id";
  for (const std::string& name : Entries(byId)) {
    const std::string path = byId + "/" + name;
    out += "  " + Printable(path) + Target(path) + "  " + ProbeSerialDevice(path) + "\n";
    ++found;
  }
  // Built-in ports the kernel registers without a UART behind them are
  // summed up on one line, not listed one by one.
  std::string without;
  for (const std::string& name : Entries(places.sysClassTty)) {
    struct stat st {};
    if (stat((places.sysClassTty + "/" + name + "/device").c_str(), &st) != 0) continue;
    const std::string path = places.dev + "/" + name;
    const std::string state = ProbeSerialDevice(path);
    if (state == "no hardware behind it" || state == "no such device") {
      without += (without.empty() ? "" : " ") + name;
      continue;
    }
    out += "  " + Printable(path) + "  " + state + "\n";
    ++found;
  }
  if (found == 0) out += "  none\n";
  if (!without.empty()) {
    // As many names a line as 80 columns take.
    std::string line = "  without hardware:";
    std::size_t at = 0;
    const std::string names = Printable(without);
    while (at < names.size()) {
      std::size_t end = names.find(' ', at);
      if (end == std::string::npos) end = names.size();
      const std::string name = names.substr(at, end - at);
      if (line.size() + 1 + name.size() > 80) {
        out += line + "\n";
        line = "   ";
      }
      line += " " + name;
      at = end + 1;
    }
    out += line + "\n";
  }
  out += "\nA COM port is named with TRV_LK70_COM1 .. TRV_LK70_COM4, an adapter best by\n"
         "its /dev/serial/by-id/ name.\n";
  return out;
}

}  // namespace trv

// The table of line kinds: a port's name goes to the kind its scheme names,
// and a scheme no kind has is refused with the names the program takes,
// at open and in the COM port listing.
#include "platform/serial/line_kinds.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/serial/port_listing.h"
#include "platform/serial/serial_line.h"
#include "platform/time/system_clock.h"

namespace trv {
namespace {

TEST(LineKindsTest, TheSchemeOfTheNameChoosesTheRow) {
  struct Case {
    const char* name;
    const char* scheme;
    bool known;
  };
  const Case cases[] = {
      {"/dev/ttyS0", "", true},
      {"/dev/serial/by-id/usb-FTDI_A1-if00-port0", "", true},
      {"ttyUSB0", "", true},     // a relative path is a path
      {"/tmp/a://b", "", true},  // "://" inside a path is no scheme
      {"://host:1", "", true},
      {"rfc2217://10.0.0.7:2001", "rfc2217", true},
      {"socket://[::1]:4000", "socket", true},
      {"socket://x", "socket", true},  // malformed: the network line says so
      {"ftp://host:21", "ftp", false},
      {"RFC2217://10.0.0.7:2001", "RFC2217", false},
      {"tcp+tls://h:1", "tcp+tls", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortNameScheme(c.name), c.scheme) << c.name;
    const LineKind* kind = FindLineKind(c.name);
    ASSERT_EQ(kind != nullptr, c.known) << c.name;
    if (kind != nullptr) {
      EXPECT_EQ(kind->scheme, c.scheme) << c.name;
    }
  }
}

TEST(LineKindsTest, AnUnknownSchemeIsRefusedWithTheFormsTheProgramTakes) {
  setenv("TRV_LK70_COM3", "ftp://10.0.0.7:21", 1);
  SystemClock clock;
  SerialLine line(clock);
  EXPECT_EQ(line.Open(2, kSerialBufferSize, kSerialBufferSize), kSerialNoDevice);
  EXPECT_EQ(line.OpenFailureReason(),
            "ftp://10.0.0.7:21: no kind of line has this name's scheme "
            "(a device path, rfc2217://HOST:PORT, socket://HOST:PORT)");
  EXPECT_EQ(ComPortMeaning(2), "COM3  ftp://10.0.0.7:21  no kind of line has this name's scheme  (TRV_LK70_COM3)");

  // The next open of a name it knows reports that line's own reason.
  setenv("TRV_LK70_COM3", "/nonexistent/ttyS9", 1);
  EXPECT_EQ(line.Open(2, kSerialBufferSize, kSerialBufferSize), kSerialNoDevice);
  EXPECT_EQ(line.OpenFailureReason(), "/nonexistent/ttyS9: No such file or directory");
  unsetenv("TRV_LK70_COM3");
}

}  // namespace
}  // namespace trv

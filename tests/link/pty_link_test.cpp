// The console's frames on a real pseudo-terminal through the termios serial
// service: the line is set up from BaudText and ParityIndex, and a reply
// written back by the far end is collected up to "]".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "link/line_settings.h"
#include "platform/screen/screen.h"
#include "platform/time/system_clock.h"
#include "platform/serial/termios_serial.h"
#include "platform/keyboard/virtual_keyboard.h"
#include "platform/wait/wait_loop.h"
#include "support/pty.h"
#include "support/rig.h"
#include "support/stored_settings.h"

namespace trv::testing {
namespace {

// Sends one request per line setting from a console built on the real termios service, with a
// pseudo-terminal as the cable. The settings are edited first, then the port is opened and the
// line applied to it; only then does the request go out. The test reads the frame at the master
// side, checks speed, parity and stop bits on the slave, and writes a reply back. The wait loop
// and CollectIfNotified then carry the reply into the console's reception buffer, in real time.
struct LineCase {
  int baudIndex;
  int parityIndex;
  speed_t speed;
  bool odd;  // a pty shows odd parity; even and none look alike there
};

TEST(PtyLinkTest, FramesLeaveWithTheConfiguredLineAndRepliesAreCollected) {
  // The baud index does not follow the speed: 1 is 4800, 6 is 19200 and 5 is 300. Of the three
  // parity indexes, only 1 sets PARODD.
  const LineCase cases[] = {
      {1, 1, B4800, true},
      {6, 2, B19200, false},
      {5, 0, B300, false},
  };
  for (const auto& tc : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0) << "no pseudo-terminal";
    // Set before Open, since port 0 is given no path there and finds the pseudo-terminal through
    // this variable.
    setenv("TRV_LK70_COM1", pty.slavePath.c_str(), 1);
    SystemClock clock;
    VirtualClock keyClock;
    VirtualKeyboard keyboard{keyClock};
    TermiosSerial serial{clock};
    TickTimers timers{clock};
    WaitLoop wait{clock, serial, timers};
    Screen screen{nullptr};
    TempDir dir;
    Platform platform{serial, screen, keyboard, clock, timers, wait, dir.path()};
    Console c(platform);
    testing::EditSettings(c.settings, [&](StoredSettings& s) {
      s.redundant = 1;
      s.baudIndex = static_cast<uint8_t>(tc.baudIndex);
      s.parityIndex = static_cast<uint8_t>(tc.parityIndex);
    });
    ASSERT_EQ(serial.Open(0, kSerialBufferSize, kSerialBufferSize), 0);
    c.link.ApplySettingsLine();
    // The unit's address on the line, which comes back as the 7 in "<7/PACOS_".
    c.screens.CommUtil(kSwitchUnit, 0).value = "7";

    c.link.SendRequest(2);
    EXPECT_EQ(pty.Receive(SIZE_MAX, 2000, '\r'), "<7/PACOS_\r") << tc.baudIndex;
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), tc.speed) << tc.baudIndex;
    EXPECT_EQ((t.c_cflag & PARODD) != 0, tc.odd) << tc.baudIndex;
    // Two stop bits are expected at every speed and parity.
    EXPECT_NE(t.c_cflag & CSTOPB, 0u) << tc.baudIndex;

    const std::string reply = ">7/PACOS_?\r\n]";
    ASSERT_EQ(write(pty.master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    const int64_t end = clock.MonotonicNs() + 2'000'000'000;
    // Waiting only wakes the loop; the bytes reach the reception through CollectIfNotified. Each
    // wait lasts at most 50 ms, so a reply that never completes ends the loop after about 2 s and
    // fails the check below.
    while (!c.core.reception.Complete() && clock.MonotonicNs() < end) {
      wait.WaitForEvent(clock.MonotonicNs() + 50'000'000, -1);
      c.core.CollectIfNotified(c.serial());
    }
    EXPECT_TRUE(c.core.reception.Complete()) << tc.baudIndex;
    EXPECT_EQ(c.core.reception.Text(), reply) << tc.baudIndex;
    EXPECT_FALSE(c.link.ReplyTimedOut) << tc.baudIndex;
    c.link.StopReplyTimer();
    serial.Close();
  }
  // The environment belongs to the whole process, so later tests would otherwise find the path of
  // a closed pseudo-terminal.
  unsetenv("TRV_LK70_COM1");
}

}  // namespace
}  // namespace trv::testing

// The terminal keyboard on a real pseudo-terminal, under a virtual clock.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/keyboard/tty_keyboard.h"
#include "platform/time/virtual_clock.h"

namespace trv {
namespace {

// The master end plays the terminal and the slave end is what the keyboard reads. The
// pseudo-terminal is real but the clock is virtual, so deadlines can be checked to the nanosecond.
class TtyKeyboardTest : public ::testing::Test {
 protected:
  TtyKeyboardTest() {
    openpty(&master, &slave, nullptr, nullptr, nullptr);
    termios t{};
    tcgetattr(slave, &t);
    // Raw mode passes each byte on at once and unchanged. In line mode nothing could be read
    // before an Enter.
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  ~TtyKeyboardTest() override {
    // A test that closes the master itself sets it to -1, so it is not closed twice.
    if (master >= 0) close(master);
    close(slave);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // This sleep is real time; the virtual clock does not move.
    usleep(20000);  // let the line discipline pass them on
  }
  int master = -1, slave = -1;
  VirtualClock clock;
};

TEST_F(TtyKeyboardTest, ExtendedKeysArriveAsZeroThenScanCode) {
  TtyKeyboard keyboard(clock, slave);
  EXPECT_FALSE(keyboard.KeyWaiting());
  Type("\x1bOPa");
  ASSERT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 0);
  EXPECT_EQ(keyboard.ReadKey(), scan::F1);
  EXPECT_EQ(keyboard.ReadKey(), 'a');
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.Fd(), slave);
}

TEST_F(TtyKeyboardTest, LoneEscIsDeliveredAfterItsDeadline) {
  TtyKeyboard keyboard(clock, slave);
  Type("\x1b");
  EXPECT_FALSE(keyboard.KeyWaiting());
  const int64_t deadline = keyboard.PendingDeadlineNs();
  EXPECT_EQ(deadline, clock.MonotonicNs() + KeyDecoder::kLoneEscapeNs);
  // Jumps straight to the deadline, which counts as reached at that very value.
  clock.AdvanceTo(deadline);
  keyboard.Collect();  // what a wait does first
  EXPECT_EQ(keyboard.PendingDeadlineNs(), INT64_MAX);
  ASSERT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 27);
}

TEST_F(TtyKeyboardTest, KeysNotYetReadStopWakingTheWaitOnceQueued) {
  TtyKeyboard keyboard(clock, slave);
  Type(std::string(200, 'x'));
  keyboard.Collect();
  EXPECT_EQ(keyboard.Fd(), -1) << "a full queue must not keep the wait waking";
  // Counts only the x keys; the limit of 500 in the loop ends the test even if keys never ran out.
  int read = 0;
  while (keyboard.KeyWaiting() && read < 500) read += keyboard.ReadKey() == 'x';
  EXPECT_EQ(read, 200);
  EXPECT_EQ(keyboard.Fd(), slave);
}

TEST_F(TtyKeyboardTest, VanishedTerminalStopsBeingWatched) {
  TtyKeyboard keyboard(clock, slave);
  // Closing the master hangs up the slave. A wait on a hung-up descriptor returns at once each
  // time, so Fd() must stop offering it.
  close(master);
  master = -1;
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.Fd(), -1);
}

}  // namespace
}  // namespace trv

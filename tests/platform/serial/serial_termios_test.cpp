// The serial service on a real pseudo-terminal: the test holds the master
// side as the equipment would hold the far end of the cable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/time/system_clock.h"
#include "platform/serial/termios_serial.h"
#include "support/line_wait.h"
#include "support/pty.h"

namespace trv {
namespace {

using testing::LineWait;
using testing::Pty;

constexpr int64_t kMs = 1'000'000;

// A scratch folder for device links and plain files, removed afterwards.
struct ScratchDir {
  ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "trv_serial_XXXXXX").string();
    if (mkdtemp(templ.data()) != nullptr) dir = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  const std::filesystem::path& path() const { return dir; }
  std::filesystem::path dir;
};

class TermiosSerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.slave, 0) << "no pseudo-terminal";
    setenv("TRV_LK70_COM1", pty.slavePath.c_str(), 1);
    serial.RegisterReceiveCallback([this](int port, int ch) {
      EXPECT_EQ(port, 0);
      notified.push_back(static_cast<char>(ch));
      return 0;
    });
  }
  void TearDown() override {
    serial.Close();
    unsetenv("TRV_LK70_COM1");
  }
  void WaitUntilSent() {
    const int64_t end = clock.MonotonicNs() + 1000 * kMs;
    while (!serial.TransmitDone() && clock.MonotonicNs() < end) wait.WaitForEvent(end, -1);
    ASSERT_TRUE(serial.TransmitDone());
  }
  // Characters the service stored within the time allowed.
  std::string Collect(std::size_t expected, int64_t withinMs = 1000) {
    std::string got;
    const int64_t end = clock.MonotonicNs() + withinMs * kMs;
    while (got.size() < expected && clock.MonotonicNs() < end) {
      wait.WaitForEvent(end, -1);
      for (int ch; (ch = serial.ReadCharacter()) != kNoCharacter;) got.push_back(static_cast<char>(ch));
    }
    return got;
  }
  // A frame sent the way the console sends every frame: reception off
  // around it, transmission held while it is queued. The far end may send
  // while the frame goes out and right at the turn-around.
  void SendFrame(const std::string& frame, const std::string& duringFrame = "",
                 const std::string& atTurnAround = "") {
    serial.Reception(false);
    serial.EmptyReceiveBuffer();
    serial.Transmission(false);
    serial.EmptyTransmitBuffer();
    serial.WriteBlock(frame.data(), frame.size());
    if (!duringFrame.empty()) {
      EXPECT_TRUE(pty.Send(duringFrame));
    }
    serial.SetRts(true);
    serial.Transmission(true);
    WaitUntilSent();
    if (!atTurnAround.empty()) {
      // Until the line holds it, unread (the echo sent during the frame
      // may be unread too: the service reads only what poll() announced).
      int before = 0;
      ioctl(pty.slave, FIONREAD, &before);
      EXPECT_TRUE(pty.Send(atTurnAround));
      const int64_t end = clock.MonotonicNs() + 500 * kMs;
      for (int held = before; held < before + static_cast<int>(atTurnAround.size()) &&
                              clock.MonotonicNs() < end;) {
        usleep(1000);
        ioctl(pty.slave, FIONREAD, &held);
      }
    }
    serial.SetRts(false);
    serial.Reception(true);
  }

  Pty pty;
  SystemClock clock;
  TermiosSerial serial{clock};
  LineWait wait{clock, serial};
  std::string notified;
};

TEST_F(TermiosSerialTest, BytesTravelBothWays) {
  ASSERT_EQ(serial.Open(0, kSerialBufferSize, kSerialBufferSize), kSerialOk);
  serial.SetLine(9600, kParityEven, 7, 2);
  serial.RegisterReceiveCallback([this](int, int ch) {
    notified.push_back(static_cast<char>(ch));
    return 0;
  });
  SendFrame("<5/PACOS_\r");
  EXPECT_EQ(pty.Receive(10), "<5/PACOS_\r");

  const std::string reply = ">PACOS_\x01\xff\r]";
  EXPECT_TRUE(pty.Send(reply));
  EXPECT_EQ(Collect(reply.size()), reply);
  EXPECT_EQ(notified, reply);
  EXPECT_EQ(serial.ReadCharacter(), kNoCharacter);
}

// The read() calls this thread has made so far.
long ReadsOfThisThread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

// The far end answers each frame as the equipment does, one byte a
// millisecond (about 9600 baud), on a thread of its own.
struct PacedAnswerer {
  explicit PacedAnswerer(int fd) : master(fd) {}
  // Answers the next frame with reply; the moment its last byte went.
  int64_t AnswerNextFrame(const std::string& reply) {
    SystemClock clock;
    std::string frame;
    const int64_t end = clock.MonotonicNs() + 1000 * kMs;
    while ((frame.empty() || frame.back() != '\r') && clock.MonotonicNs() < end) {
      pollfd p{master, POLLIN, 0};
      poll(&p, 1, 20);
      char buf[64];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) frame.append(buf, static_cast<std::size_t>(n));
    }
    usleep(3000);  // the equipment's turn-around
    for (char ch : reply) {
      if (write(master, &ch, 1) != 1) return -1;
      usleep(1000);
    }
    return clock.MonotonicNs();
  }
  int master;
};

TEST_F(TermiosSerialTest, AnAnswerLikeTheLastOneIsReadInOnePieceAndNoLater) {
  ASSERT_EQ(serial.Open(0, kSerialBufferSize, kSerialBufferSize), kSerialOk);
  serial.SetLine(9600, kParityEven, 7, 2);
  PacedAnswerer far{pty.master};
  const std::string reply = ">1/PACOS_08B408C0327D42\r\n]";
  struct Exchange {
    long reads;
    int64_t lateNs;  // from the far end's last byte to the reply in hand
    std::string got;
  };
  auto exchange = [&](const std::string& answer) {
    int64_t lastByteNs = 0;
    std::thread answering([&] { lastByteNs = far.AnswerNextFrame(answer); });
    SendFrame("<1/PACOS_\r");
    const long before = ReadsOfThisThread();
    Exchange e;
    e.got = Collect(answer.size(), 2000);
    const int64_t inHandNs = clock.MonotonicNs();
    e.reads = ReadsOfThisThread() - before;
    answering.join();
    e.lateNs = inHandNs - lastByteNs;
    notified.clear();
    return e;
  };
  // Never seen: read as it comes.
  const Exchange first = exchange(reply);
  EXPECT_EQ(first.got, reply);
  EXPECT_GT(first.reads, 10);  // about one a byte
  // Seen before: woken once it is all in, not later than a byte-by-byte
  // read would have had it (the machine may be busy: a generous bound).
  for (int i = 0; i < 2; ++i) {
    const Exchange again = exchange(reply);
    EXPECT_EQ(again.got, reply);
    EXPECT_LE(again.reads, 6) << "exchange " << i;  // 1 when the far end keeps its pace
    EXPECT_LT(again.lateNs, 50 * kMs) << "exchange " << i;
  }
  // An answer shorter than the last one still comes whole, soon after the
  // expected one would have ended; the next one is then read as it comes.
  const std::string shorter = ">1/PACOS_?\r\n]";
  const Exchange shortOne = exchange(shorter);
  EXPECT_EQ(shortOne.got, shorter);
  EXPECT_LT(shortOne.lateNs, 100 * kMs);
}

TEST_F(TermiosSerialTest, LineSettingsReachTheDeviceAsFarAsItHoldsThem) {
  ASSERT_EQ(serial.Open(0, kSerialBufferSize, kSerialBufferSize), kSerialOk);
  struct Case { uint32_t speed; int parity; int dataBits; speed_t code; bool odd; };
  const Case cases[] = {
      {9600, kParityEven, 7, B9600, false},
      {9600, kParityEven, 7, B9600, false},  // asked again: a pty refuses 7 with parity
      {2400, kParityEven, 7, B2400, false},  // and the new speed must not be lost with it
      {4800, kParityOdd, 7, B4800, true},
      {19200, kParityNone, 8, B19200, false},
      {300, kParityEven, 7, B300, false},
  };
  for (const Case& c : cases) {
    serial.SetLine(c.speed, c.parity, c.dataBits, 2);
    termios tio{};
    ASSERT_EQ(tcgetattr(pty.slave, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), c.code) << c.speed;
    EXPECT_EQ(cfgetispeed(&tio), c.code) << c.speed;
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u) << c.speed;
    EXPECT_EQ((tio.c_cflag & PARODD) != 0, c.odd) << c.speed;
    // A pty forces 8 data bits without parity; a UART keeps what was asked.
    if (tio.c_cflag & PARENB) {
      EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    }
    EXPECT_EQ(serial.RequestedLine().dataBits, c.dataBits);
    EXPECT_EQ(serial.RequestedLine().parityCode, c.parity);
  }
  // Raw line: no echo, no translation of carriage returns.
  termios tio{};
  ASSERT_EQ(tcgetattr(pty.slave, &tio), 0);
  EXPECT_EQ(tio.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(tio.c_iflag & (ICRNL | IXON), 0u);

  serial.SetSpeed(2400);
  serial.SetParity(kParityOdd);
  ASSERT_EQ(tcgetattr(pty.slave, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B2400));
  EXPECT_NE(tio.c_cflag & PARODD, 0u);
  EXPECT_EQ(serial.RequestedLine().dataBits, 7);
}

TEST_F(TermiosSerialTest, CharactersArrivingWhileTheFrameGoesOutNeverReachTheBuffer) {
  ASSERT_EQ(serial.Open(0, kSerialBufferSize, kSerialBufferSize), kSerialOk);
  serial.SetLine(9600, kParityEven, 7, 2);
  // The frame's own echo on a two-wire line, the last character of it
  // arriving as the line turns around.
  SendFrame("<5/PACOS_\r", "<5/PACOS_", "\r");
  EXPECT_EQ(pty.Receive(10), "<5/PACOS_\r");
  EXPECT_TRUE(pty.Send(">OK]"));
  EXPECT_EQ(Collect(4, 300), ">OK]");
  EXPECT_EQ(notified, "<5/PACOS_\r>OK]");  // the echo was still signalled
}

TEST_F(TermiosSerialTest, OpenFailuresHaveTheirOwnStatus) {
  ASSERT_EQ(serial.Open(0, kSerialBufferSize, kSerialBufferSize), kSerialOk);
  TermiosSerial second{clock};
  EXPECT_EQ(second.Open(0, kSerialBufferSize, kSerialBufferSize), kSerialBusy);
  EXPECT_NE(second.OpenFailureReason().find(": held by another program ("), std::string::npos)
      << second.OpenFailureReason();
  serial.Close();
  EXPECT_EQ(second.Open(0, kSerialBufferSize, kSerialBufferSize), kSerialOk);
  second.Close();

  ScratchDir dir;
  const std::string plainFile = (dir.path() / "not_a_line").string();
  close(open(plainFile.c_str(), O_CREAT | O_WRONLY, 0600));
  struct Case { int port; std::string device; int status; std::string reason; };
  const Case cases[] = {
      {4, "", kSerialBadPort, "COM5: no such port (COM1 to COM4)"},
      {-1, "", kSerialBadPort, "COM0: no such port (COM1 to COM4)"},
      {1, (dir.path() / "missing").string(), kSerialNoDevice,
       (dir.path() / "missing").string() + ": No such file or directory"},
      {2, plainFile, kSerialNotATerminal,
       plainFile + ": not a serial line (Inappropriate ioctl for device)"},
  };
  for (const Case& c : cases) {
    if (!c.device.empty()) setenv(("TRV_LK70_COM" + std::to_string(c.port + 1)).c_str(), c.device.c_str(), 1);
    EXPECT_EQ(second.Open(c.port, kSerialBufferSize, kSerialBufferSize), c.status) << c.port << " " << c.device;
    EXPECT_EQ(second.OpenFailureReason(), c.reason);
    if (!c.device.empty()) unsetenv(("TRV_LK70_COM" + std::to_string(c.port + 1)).c_str());
  }
  EXPECT_EQ(TermiosSerial::DevicePathFor(3), "/dev/ttyS3");
}

TEST_F(TermiosSerialTest, TimersCountRealTicks) {
  uint32_t count = 2;
  int calls = 0;
  const int64_t start = clock.MonotonicNs();
  wait.timers.Start(&count, [&] { return ++calls; });
  int waits = 0;
  while (calls == 0 && clock.MonotonicNs() < start + 1000 * kMs) {
    wait.WaitForEvent(start + 1000 * kMs, -1);
    ++waits;
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(count, 0u);
  const int64_t took = clock.MonotonicNs() - start;
  EXPECT_GT(took, TicksToNs(1));
  EXPECT_LT(took, TicksToNs(3) + 50 * kMs);
  EXPECT_LE(waits, 4);  // one wake per tick boundary at most, not a spin

  const int64_t before = clock.MonotonicNs();
  wait.wait.WaitTicks(2);
  EXPECT_GT(clock.MonotonicNs() - before, TicksToNs(1));
}

TEST(TermiosSerialUnplugTest, ComesBackWhenTheDeviceReturnsAtTheSamePath) {
  SystemClock clock;
  ScratchDir dir;
  const std::filesystem::path link = dir.path() / "ttyUSB-by-id";
  auto first = std::make_unique<Pty>();
  ASSERT_GE(first->slave, 0);
  std::filesystem::create_symlink(first->slavePath, link);
  setenv("TRV_LK70_COM1", link.c_str(), 1);

  TermiosSerial serial{clock};
  LineWait wait(clock, serial);
  serial.reopenIntervalNs = 200 * kMs;
  ASSERT_EQ(serial.Open(0, kSerialBufferSize, kSerialBufferSize), kSerialOk);
  serial.SetLine(4800, kParityOdd, 7, 2);
  EXPECT_TRUE(first->Send("A"));
  std::string got;
  for (int i = 0; i < 20 && got.empty(); ++i) {
    wait.WaitForEvent(clock.MonotonicNs() + 50 * kMs, -1);
    if (int ch = serial.ReadCharacter(); ch != kNoCharacter) got.push_back(static_cast<char>(ch));
  }
  EXPECT_EQ(got, "A");

  // Unplugged: the far end goes away and the device node with it. (The
  // stable name must go too: the old pty's number is soon handed to another
  // program's pty, which the service would otherwise open in its place.)
  first.reset();
  std::filesystem::remove(link);
  uint32_t count = 3;
  bool timedOut = false;
  wait.timers.Start(&count, [&] {
    timedOut = true;
    return 1;
  });
  int waits = 0;
  const int64_t end = clock.MonotonicNs() + 500 * kMs;
  while (clock.MonotonicNs() < end) {
    wait.WaitForEvent(end, -1);
    ++waits;
  }
  EXPECT_FALSE(serial.Connected());
  EXPECT_TRUE(timedOut);  // requests still time out
  EXPECT_LE(waits, 12);   // woken by ticks and reopen attempts, never spinning
  serial.WriteBlock("<5/LM_\r", 7);
  EXPECT_TRUE(serial.TransmitDone());
  EXPECT_EQ(serial.ReadCharacter(), kNoCharacter);

  // Plugged in again: a new device behind the same stable name.
  Pty second;
  ASSERT_GE(second.slave, 0);
  std::filesystem::create_symlink(second.slavePath, link);
  const int64_t limit = clock.MonotonicNs() + 2000 * kMs;
  while (!serial.Connected() && clock.MonotonicNs() < limit) wait.WaitForEvent(limit, -1);
  ASSERT_TRUE(serial.Connected());
  EXPECT_EQ(serial.Reconnections(), 1);

  termios tio{};
  ASSERT_EQ(tcgetattr(second.slave, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B4800));
  EXPECT_NE(tio.c_cflag & PARODD, 0u);
  serial.WriteBlock("<5/LM_\r", 7);
  while (!serial.TransmitDone()) wait.WaitForEvent(clock.MonotonicNs() + 100 * kMs, -1);
  EXPECT_EQ(second.Receive(7), "<5/LM_\r");
  EXPECT_TRUE(second.Send("B"));
  got.clear();
  for (int i = 0; i < 20 && got.empty(); ++i) {
    wait.WaitForEvent(clock.MonotonicNs() + 50 * kMs, -1);
    if (int ch = serial.ReadCharacter(); ch != kNoCharacter) got.push_back(static_cast<char>(ch));
  }
  EXPECT_EQ(got, "B");
  unsetenv("TRV_LK70_COM1");
}

}  // namespace
}  // namespace trv

namespace trv {
namespace {

// Without a report of the transmitter (a pty, most USB adapters) the check
// for the end of a frame never waits in the kernel (tcdrain would, for as
// long as a stalled adapter likes): the frame counts as sent once the
// driver's queue is empty (and, on a port with RTS, the characters have
// had their line time).
TEST_F(TermiosSerialTest, TransmitDoneNeverBlocks) {
  ASSERT_EQ(serial.Open(0, kSerialBufferSize, kSerialBufferSize), kSerialOk);
  serial.SetLine(300, kParityEven, 7, 2);  // 11 bits: 36.7 ms a character
  termios tio{};
  ASSERT_EQ(tcgetattr(pty.slave, &tio), 0);
  EXPECT_EQ(tio.c_iflag & (INPCK | PARMRK), static_cast<tcflag_t>(INPCK | PARMRK)) << "garbled input is marked";
  const int64_t start = clock.MonotonicNs();
  serial.WriteBlock("<5/PACOS_\r", 10);
  const int64_t end = start + 3000 * kMs;
  for (;;) {
    const int64_t before = clock.MonotonicNs();
    const bool done = serial.TransmitDone();
    EXPECT_LT(clock.MonotonicNs() - before, 20 * kMs) << "the check does not wait";
    if (done || clock.MonotonicNs() >= end) break;
    wait.WaitForEvent(end, -1);
  }
  EXPECT_LT(clock.MonotonicNs() - start, 2000 * kMs);
  EXPECT_EQ(pty.Receive(10), "<5/PACOS_\r");
}

}  // namespace
}  // namespace trv

// The "dialout" advice only where the device's own permissions refused the
// user: a device a service's sandbox refuses (EPERM) is not a group matter.
TEST(OpenPermissionHint, NamesTheGroupOnlyWhereJoiningItHelps) {
  struct Case { int error; const char* group; bool member; const char* hint; };
  const Case cases[] = {
      {EACCES, "dialout", false, "add the user to the dialout group"},
      {EACCES, "uucp", false, "add the user to the uucp group"},
      {EACCES, "dialout", true, "the device's permissions refuse this user"},
      {EPERM, "dialout", false,
       "the system refuses the device whatever its permissions (a service's DevicePolicy= and DeviceAllow=, a "
       "security module)"},
      {ENOENT, "", false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trv::OpenPermissionHint(c.error, c.group, c.member), c.hint) << c.error;
}

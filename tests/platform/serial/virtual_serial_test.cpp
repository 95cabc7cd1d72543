// The virtual-time doubles: line pacing, reception rules, tick timers and
// the clock, which every console-level test stands on.
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "platform/serial/virtual_serial.h"
#include "platform/keyboard/virtual_keyboard.h"
#include "platform/wait/virtual_wait.h"

namespace trv {
namespace {

// Drives a simulated serial port, tick timers and a wait service from one manual clock, so timing
// is checked to the nanosecond without sleeping. A test queues bytes or keys with due times, or
// starts a timer, then calls WaitForEvent, which moves the clock to the next due event or the
// deadline and delivers what is due. Received bytes pass the callback and are read back with
// ReadCharacter. Written blocks go the other way, into the port's sent list and the peer's heard
// list.
constexpr int64_t kSecond = 1'000'000'000;

// A far end that sends scripted bytes and records what it heard.
class ScriptedPeer : public LinePeer {
 public:
  struct Out { int64_t atNs; int byte; LineSettings line; };
  struct Heard { std::string bytes; int64_t atNs; LineSettings line; };

  // One call gives its bytes the same due time, so a single wait delivers the block. Calls must
  // come in time order, because NextByte looks at the front of the queue and a later entry would
  // hold back an earlier one behind it.
  void Send(const std::string& bytes, int64_t atNs, LineSettings line = {}) {
    for (unsigned char c : bytes) out.push_back(Out{atNs, c, line});
  }
  void OnBytes(const std::string& bytes, int64_t atNs, const LineSettings& line) override {
    heard.push_back(Heard{bytes, atNs, line});
  }
  int NextByte(int64_t nowNs, LineSettings& sentWith) override {
    if (out.empty() || out.front().atNs > nowNs) return -1;
    const Out o = out.front();
    out.pop_front();
    sentWith = o.line;
    return o.byte;
  }
  int64_t NextByteTime() const override { return out.empty() ? INT64_MAX : out.front().atNs; }

  std::deque<Out> out;
  std::vector<Heard> heard;
};

class VirtualSerialTest : public ::testing::Test {
 protected:
  // Tests start from an open port at 11 bits per character: one start, seven data, one parity and
  // two stop bits. The callback returns 0 so that the character is kept; a non-zero value would
  // refuse it.
  void SetUp() override {
    serial.SetPeer(&peer);
    ASSERT_EQ(serial.Open(0, kSerialBufferSize, kSerialBufferSize), kSerialOk);
    serial.SetLine(9600, kParityEven, 7, 2);
    serial.RegisterReceiveCallback([this](int, int ch) {
      notified.push_back(ch);
      return 0;
    });
  }
  std::string ReadAll() {
    std::string got;
    for (int ch; (ch = serial.ReadCharacter()) != kNoCharacter;) got.push_back(static_cast<char>(ch));
    return got;
  }

  VirtualClock clock;
  VirtualSerial serial{clock};
  TickTimers timers{clock};
  VirtualWait wait{clock, serial, timers};
  ScriptedPeer peer;
  std::string notified;
};

TEST_F(VirtualSerialTest, BlocksGoOutBackToBackAtElevenBitsPerCharacter) {
  const std::string frame = "<5/PACOS_\r";
  clock.AdvanceTo(kSecond);
  serial.WriteBlock(frame.data(), frame.size());
  serial.WriteBlock("<6/LM_\r", 7);
  // Ten characters of 11 bits are 110 bits, which at 9600 baud take 11,458,333 ns after integer
  // division. The second block, written at the same moment, has to start there.
  const int64_t firstEnd = kSecond + 10 * 11 * kSecond / 9600;
  ASSERT_EQ(serial.sent.size(), 2u);
  EXPECT_EQ(serial.sent[0].bytes, frame);
  EXPECT_EQ(serial.sent[0].atNs, kSecond);
  EXPECT_EQ(serial.sent[1].atNs, firstEnd);
  ASSERT_EQ(peer.heard.size(), 2u);
  EXPECT_EQ(peer.heard[1].atNs, firstEnd);
  EXPECT_EQ(peer.heard[0].line, (LineSettings{9600, kParityEven, 7, 2}));

  // Waiting for the line wakes exactly when the last bit has left it.
  const int64_t end = firstEnd + 7 * 11 * kSecond / 9600;
  EXPECT_FALSE(serial.TransmitDone());
  wait.WaitForEvent(10 * kSecond, -1);
  EXPECT_EQ(clock.MonotonicNs(), end);
  EXPECT_TRUE(serial.TransmitDone());
}

TEST_F(VirtualSerialTest, HeldTransmissionWaitsAndEmptiedQueueNeverGoesOut) {
  serial.SetLine(300, kParityNone, 8, 2);
  serial.Transmission(false);
  serial.WriteBlock("dropped", 7);
  serial.EmptyTransmitBuffer();
  serial.WriteBlock("<5/PACOS_\r", 10);
  EXPECT_TRUE(serial.sent.empty());
  EXPECT_TRUE(peer.heard.empty());
  EXPECT_FALSE(serial.TransmitDone());

  clock.AdvanceTo(2 * kSecond);
  // Release hands the held block over inside this call: sent is checked with no wait between, and
  // its start time is the moment of release, not of the write.
  serial.Transmission(true);
  ASSERT_EQ(serial.sent.size(), 1u);
  EXPECT_EQ(serial.sent[0].bytes, "<5/PACOS_\r");
  EXPECT_EQ(serial.sent[0].atNs, 2 * kSecond);
  // At 300 baud ten characters take about 0.37 s.
  while (!serial.TransmitDone()) wait.WaitForEvent(10 * kSecond, -1);
  EXPECT_EQ(clock.MonotonicNs(), 2 * kSecond + 10 * 11 * kSecond / 300);
}

TEST_F(VirtualSerialTest, ReceptionOffDiscardsButStillNotifies) {
  peer.Send("echo", kSecond / 10);
  peer.Send(">reply]", kSecond);
  serial.Reception(false);
  wait.WaitForEvent(kSecond / 2, -1);
  EXPECT_EQ(clock.MonotonicNs(), kSecond / 10);
  EXPECT_EQ(notified, "echo");
  EXPECT_EQ(serial.ReadCharacter(), kNoCharacter);

  serial.Reception(true);
  wait.WaitForEvent(2 * kSecond, -1);
  EXPECT_EQ(clock.MonotonicNs(), kSecond);
  EXPECT_EQ(ReadAll(), ">reply]");
  EXPECT_EQ(notified, "echo>reply]");
}

// A character sent at another speed or parity is not lost: it arrives
// marked as garbled, as on a real port with parity checking.
TEST_F(VirtualSerialTest, CharactersSentAtOtherSettingsArriveGarbled) {
  struct Case { LineSettings sender; bool clean; };
  const Case cases[] = {
      {{9600, kParityEven, 7, 2}, true},
      {{4800, kParityEven, 7, 2}, false},
      {{9600, kParityOdd, 7, 2}, false},
      {{9600, kParityNone, 8, 2}, false},
  };
  for (const Case& c : cases) {
    peer.Send("X", clock.MonotonicNs() + 1000, c.sender);
    wait.WaitForEvent(clock.MonotonicNs() + kSecond, -1);
    EXPECT_EQ(serial.ReadCharacter(), c.clean ? 'X' : ('X' | kCharacterError))
        << c.sender.speed << " parity " << c.sender.parityCode;
    EXPECT_EQ(serial.ReadCharacter(), kNoCharacter);
  }
  // The fixture's callback narrows ch to a char, so this checks that four characters were
  // announced, not whether an error mark above the low byte came with them.
  EXPECT_EQ(notified, "XXXX");
}

TEST_F(VirtualSerialTest, ReceiveBufferKeepsItsCapacityAndCallbackCanRefuse) {
  // Nothing is read while the 200 bytes come in, so the buffer fills and the excess is dropped. As
  // the bytes are alike, this checks how many stay, not which.
  serial.InjectReceived(std::string(200, 'a'));
  EXPECT_EQ(ReadAll(), std::string(kSerialBufferSize, 'a'));

  serial.RegisterReceiveCallback([](int, int ch) { return ch == 'x' ? 1 : 0; });
  serial.InjectReceived("axb");
  EXPECT_EQ(ReadAll(), "ab");
}

TEST_F(VirtualSerialTest, TimerCountsTickBoundariesAndCallsBackOnce) {
  clock.AdvanceTo(TicksToNs(100) + 1000);  // part-way into tick 100
  // Tick boundaries are counted, not whole periods: 101, 102 and 103 take the count from 3 to 0,
  // so it expires 1000 ns short of three full ticks.
  uint32_t count = 3;
  int calls = 0;
  timers.Start(&count, [&] { return ++calls; });

  wait.WaitForEvent(10 * kSecond, -1);
  EXPECT_EQ(clock.MonotonicNs(), TicksToNs(103));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(calls, 1);
  wait.WaitForEvent(clock.MonotonicNs() + kSecond, -1);
  EXPECT_EQ(calls, 1);

  // Counting as ticks pass, and a stopped timer never calls back.
  const int64_t tick = NsToTicks(clock.MonotonicNs());
  count = 5;
  const TimerHandle h = timers.Start(&count, [&] { return ++calls; });
  // Two boundaries take 5 down to 3. AdvanceTo moves the time, and Pump lets the timers catch up
  // without waiting further.
  clock.AdvanceTo(TicksToNs(tick + 2));
  wait.Pump();
  EXPECT_EQ(count, 3u);
  timers.Stop(h);
  clock.AdvanceTo(TicksToNs(tick + 100));
  wait.Pump();
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(calls, 1);
}

TEST_F(VirtualSerialTest, DelayTimerWithoutCallbackAndWaitTicks) {
  uint32_t delay = 18;
  // With no callback, the count reaching zero is the signal, which is why the loop tests it after
  // each wake.
  timers.Start(&delay, nullptr);
  while (delay != 0) wait.WaitForEvent(100 * kSecond, -1);
  EXPECT_EQ(clock.MonotonicNs(), TicksToNs(18));

  wait.WaitTicks(30);
  EXPECT_EQ(clock.MonotonicNs(), TicksToNs(48));
  wait.WaitTicks(0);
  EXPECT_EQ(clock.MonotonicNs(), TicksToNs(48));
}

// The last byte of a reply and its time-out fall due at the same moment:
// the wait hands the byte over before it runs the timer, so the reply
// counts as in time.
TEST_F(VirtualSerialTest, AByteDueWithATimerIsHeardBeforeTheTimerRuns) {
  std::string order;
  serial.RegisterReceiveCallback([&order](int, int ch) {
    order.push_back(static_cast<char>(ch));
    return 0;
  });
  uint32_t count = 2;
  timers.Start(&count, [&order] {
    order.push_back('T');
    return 1;
  });
  peer.Send("]", TicksToNs(2));
  wait.WaitForEvent(10 * kSecond, -1);
  EXPECT_EQ(clock.MonotonicNs(), TicksToNs(2));
  EXPECT_EQ(order, "]T");
}

TEST(VirtualClockTest, WaitWakesForScriptedKeyAndNeverGoesBack) {
  VirtualClock clock;
  VirtualKeyboard keyboard{clock};
  VirtualSerial serial{clock};
  TickTimers timers{clock};
  VirtualWait wait{clock, serial, timers};
  // An extended key is read as two values, 0 and then the scan code, so KeyWaiting turns false
  // after the second read.
  keyboard.PressExtended(scan::F7, 2 * kSecond);
  wait.WaitForEvent(15 * kSecond, keyboard.Fd());
  EXPECT_EQ(clock.MonotonicNs(), 2 * kSecond);
  ASSERT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 0);
  EXPECT_EQ(keyboard.ReadKey(), scan::F7);
  EXPECT_FALSE(keyboard.KeyWaiting());

  wait.WaitForEvent(kSecond, -1);  // a deadline in the past only pumps
  EXPECT_EQ(clock.MonotonicNs(), 2 * kSecond);
}

TEST(VirtualClockTest, TimeOfDayRollsOverHoursDaysMonthsAndYears) {
  // TimeOfDay is filled in as hour, minute, second, hundredths, day, month, year. Parts of a
  // hundredth are cut off: 1,234,567,890 ns after 14:07:00.00 gives 14:07:01.23.
  struct Case { TimeOfDay start; int64_t afterNs; TimeOfDay expected; };
  const Case cases[] = {
      {{14, 7, 0, 0, 5, 3, 1996}, 1'234'567'890, {14, 7, 1, 23, 5, 3, 1996}},
      {{23, 59, 59, 99, 28, 2, 1996}, 10'000'000, {0, 0, 0, 0, 29, 2, 1996}},
      {{23, 59, 59, 99, 28, 2, 1997}, 10'000'000, {0, 0, 0, 0, 1, 3, 1997}},
      {{23, 0, 0, 0, 31, 12, 1999}, 3600LL * kSecond + 5'000'000, {0, 0, 0, 0, 1, 1, 2000}},
      {{12, 0, 0, 0, 1, 1, 1996}, 40LL * 86400 * kSecond, {12, 0, 0, 0, 10, 2, 1996}},
  };
  for (const Case& c : cases) {
    VirtualClock clock;
    clock.startOfDay = c.start;
    clock.Advance(c.afterNs);
    const TimeOfDay t = clock.Now();
    const TimeOfDay& e = c.expected;
    EXPECT_EQ((std::vector<int>{t.hour, t.minute, t.second, t.hundredths, t.day, t.month, t.year}),
              (std::vector<int>{e.hour, e.minute, e.second, e.hundredths, e.day, e.month, e.year}));
  }
}

TEST(TickArithmeticTest, TicksAndNanosecondsAgreeAtEveryBoundaryForYears) {
  // A CLOCK_MONOTONIC origin is the boot, so long uptimes must not overflow.
  const int64_t ticks[] = {0, 1, 17, 18, 19, 1'000'000, 574'000'000, 2'000'000'000};
  for (int64_t k : ticks) {
    // TicksToNs must give the first nanosecond of tick k: converting it back yields k, and one
    // nanosecond earlier yields k - 1. Tick 0 has no predecessor to check.
    const int64_t start = TicksToNs(k);
    EXPECT_EQ(NsToTicks(start), k);
    if (k > 0) {
      EXPECT_EQ(NsToTicks(start - 1), k - 1);
    }
    EXPECT_NEAR(static_cast<double>(start), k * 65536.0 / 1193182.0 * 1e9, 1e-6 * start + 1);
  }
}

}  // namespace
}  // namespace trv

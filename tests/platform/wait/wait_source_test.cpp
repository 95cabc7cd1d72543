// Descriptors of other parties join the platform's single wait: a
// ready descriptor ends the wait, a source's own timer bounds it, and each
// source is handed back exactly its own descriptors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/time/system_clock.h"
#include "platform/serial/termios_serial.h"
#include "platform/serial/virtual_serial.h"
#include "platform/wait/virtual_wait.h"
#include "support/line_wait.h"

namespace trv {
namespace {

using testing::LineWait;

// Checks how a wait service takes in outside sources, both with the real clock and serial port and
// with virtual ones. A wait asks the registered sources for their descriptors and earliest timer,
// ends at the first of readiness, timer or deadline, and calls Serve with the source's own
// descriptors. PipeSource counts those calls, and a byte written to its pipe makes it ready.
constexpr int64_t kMs = 1'000'000;

struct PipeSource : WaitSource {
  PipeSource() {
    if (::pipe(ends) != 0) ends[0] = ends[1] = -1;
  }
  ~PipeSource() override {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  // The wake time is shared by the parties to the wait, so a source may lower it but must not
  // raise it. INT64_MAX in timerNs therefore asks for nothing.
  void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) override {
    fds.push_back(pollfd{ends[0], POLLIN, 0});
    if (timerNs < wakeNs) wakeNs = timerNs;
  }
  // The byte is left unread, so a pipe once written stays ready in later waits.
  void Serve(const pollfd* fds, std::size_t count) override {
    ++served;
    servedCount = count;
    if (count == 1 && fds[0].fd == ends[0] && (fds[0].revents & POLLIN)) ++readable;
  }
  int ends[2] = {-1, -1};
  int64_t timerNs = INT64_MAX;
  int served = 0;
  std::size_t servedCount = 0;
  int readable = 0;
};

TEST(WaitSourceTest, ReadyDescriptorEndsTheRealWaitAndIsServed) {
  SystemClock clock;
  TermiosSerial serial(clock);
  LineWait line(clock, serial);
  WaitService& wait = line.wait;
  PipeSource first, second;
  wait.AddWaitSource(&first);
  wait.AddWaitSource(&second);
  ASSERT_EQ(::write(second.ends[1], "x", 1), 1);

  const int64_t start = clock.MonotonicNs();
  wait.WaitForEvent(start + 5000 * kMs, -1);
  EXPECT_LT(clock.MonotonicNs() - start, 2000 * kMs);
  EXPECT_EQ(first.served, 1);
  EXPECT_EQ(first.readable, 0);
  EXPECT_EQ(second.readable, 1);
  EXPECT_EQ(second.servedCount, 1u);

  // The second pipe still holds its byte, so it would be served again here if it were still
  // registered.
  wait.RemoveWaitSource(&second);
  wait.WaitForEvent(clock.MonotonicNs() + 10 * kMs, -1);
  EXPECT_EQ(second.served, 1);  // no longer part of the wait
  EXPECT_EQ(first.served, 2);
}

TEST(WaitSourceTest, SourceTimerBoundsTheRealWait) {
  SystemClock clock;
  TermiosSerial serial(clock);
  LineWait line(clock, serial);
  WaitService& wait = line.wait;
  PipeSource source;
  wait.AddWaitSource(&source);
  const int64_t start = clock.MonotonicNs();
  source.timerNs = start + 30 * kMs;
  wait.WaitForEvent(start + 5000 * kMs, -1);
  const int64_t waited = clock.MonotonicNs() - start;
  EXPECT_GE(waited, 29 * kMs);
  EXPECT_LT(waited, 2000 * kMs);
  EXPECT_EQ(source.served, 1);
}

TEST(WaitSourceTest, VirtualTimeStopsAtTheSourceTimerAndSeesReadyDescriptors) {
  VirtualClock clock;
  VirtualSerial serial(clock);
  TickTimers timers(clock);
  VirtualWait wait(clock, serial, timers);
  PipeSource source;
  wait.AddWaitSource(&source);
  source.timerNs = 700 * kMs;
  wait.WaitForEvent(10'000 * kMs, -1);
  EXPECT_EQ(clock.MonotonicNs(), 700 * kMs);
  EXPECT_EQ(source.readable, 0);
  ASSERT_EQ(::write(source.ends[1], "x", 1), 1);
  // The pipe is a real descriptor, so its readiness counts although the clock is virtual.
  wait.WaitForEvent(800 * kMs, -1);
  EXPECT_EQ(source.readable, 1);
}

}  // namespace
}  // namespace trv

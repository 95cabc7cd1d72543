// The terminal writer's own sending: what it has built reaches the terminal
// whole even when a signal interrupts a write the terminal holds back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/screen/curses_headers.h"
#include "platform/screen/terminal_output.h"
#include "support/replay_terminal.h"

namespace trv {
namespace {

void Ignore(int) {}

// A terminal that stops reading (a slow serial console, Ctrl+S) holds the
// writer in write(); the console's handlers are installed without
// SA_RESTART, so a signal then ends that write early with EINTR, and the
// rest of the frame must still go out.
TEST(TerminalOutput, AWriteInterruptedByASignalIsCarriedOn) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  TERMINAL* const previous = cur_term;
  int error = 0;
  ASSERT_EQ(setupterm(const_cast<char*>("xterm-256color"), slave, &error), OK);

  // The terminal's buffer full: the next write waits for a reader.
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  std::string filler(4096, '.');
  size_t held = 0;
  // (The kernel moves what was written on to the reading side a little
  // later, which makes room again: fill until a pause makes none.)
  for (size_t round = 1; round > 0;) {
    round = 0;
    for (ssize_t w; (w = write(slave, filler.data(), filler.size())) > 0;) round += static_cast<size_t>(w);
    held += round;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) & ~O_NONBLOCK);

  struct sigaction sa{}, before{};
  sa.sa_handler = Ignore;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGUSR1, &sa, &before);

  TerminalOutput out;
  std::string frame;
  for (int c = 1; c <= 60; ++c) {
    const char ch = static_cast<char>('A' + c % 26);
    out.Cell(3, c, &ch, 1, A_NORMAL, -1, -1);
    frame += ch;
  }
  std::atomic<bool> sent{false};
  std::thread writer([&] {
    out.SendTo(slave);
    sent = true;
  });
  // Signals while the write waits (more than one, so that one lands inside
  // the write rather than before it).
  for (int i = 0; i < 15 && !sent; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pthread_kill(writer.native_handle(), SIGUSR1);
  }
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) {
      if (sent) break;
      continue;
    }
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  writer.join();
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_GT(held, 0u);
  ASSERT_GT(got.size(), held);
  testing::ReplayTerminal terminal(24, 80, true, true, true);
  terminal.Feed(got.substr(held));
  std::string row;
  for (int c = 1; c <= 60; ++c) row += terminal.At(3, c).text;
  EXPECT_EQ(row, frame) << "the frame after the interrupted write was lost";

  del_curterm(cur_term);
  set_curterm(previous);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace trv

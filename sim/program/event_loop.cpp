// The simulator's one loop: due line changes, scenario steps and demo
// activity, then one ppoll over the line, the signals, standard input and
// the control socket until the next thing falls due.
#include <errno.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "program.h"

namespace lk70sim {

// Runs until a "quit" command or one of the signals below (returns 0), or until polling fails or
// the serial device goes away (returns 1).
int Program::Loop() {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGHUP);
  // Once blocked, the signals no longer end the process but wait to be seen through sigFd, so the
  // loop stops at a known place.
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const int sigFd = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
  scenario_.Start(NowNs());
  bool stdinOpen = o_.readStdin;
  CommandStream input{STDIN_FILENO, {}};
  const RunCommand run = [this](const std::string& line) { return control_.Execute(line, NowNs()); };
  std::string& out = pendingOut_;
  while (!control_.quitRequested) {
    int64_t now = NowNs();
    line_.RunDueChanges(now);
    for (const std::string& cmd : scenario_.Due(now)) {
      const std::string answer = control_.Execute(cmd, now);
      if (o_.verbose || answer.rfind("error: ", 0) == 0) std::cerr << "scenario: " << cmd << ": " << answer;
    }
    if (control_.quitRequested) break;  // a scenario's "quit": nothing else would wake the poll
    control_.Tick(now);
    if (dtrUpAtNs_ != 0 && now >= dtrUpAtNs_ && port_) {
      const int dtr = TIOCM_DTR;
      ioctl(port_->fd(), TIOCMBIS, &dtr);
      dtrUpAtNs_ = 0;
    }
    ScheduledByte b{};
    // Due characters are taken out even while the line is unplugged; left in the queue they would
    // keep the wake time in the past and the loop would spin.
    while (line_.PopDue(now, b)) {
      if (port_) out += static_cast<char>(b.byte);  // an unplugged line carries nothing
    }
    if (port_) FollowLineSettings();
    if (port_ && !out.empty()) {
      const ssize_t n = write(port_->fd(), out.data(), out.size());
      // A short write leaves the rest in pendingOut_, and POLLOUT below wakes the loop when there
      // is room for it.
      if (n > 0) out.erase(0, static_cast<std::size_t>(n));
    }

    std::vector<pollfd> fds;
    // The port keeps slot 0 even when unplugged: poll skips a descriptor of -1 and reports nothing
    // for it.
    fds.push_back({port_ ? port_->fd() : -1, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0});
    if (sigFd >= 0) fds.push_back({sigFd, POLLIN, 0});
    if (stdinOpen) fds.push_back({STDIN_FILENO, POLLIN, 0});
    const std::size_t socketFds = fds.size();
    socket_.AddPollFds(fds);

    int64_t wake = std::min({line_.NextEventTime(), scenario_.NextTime(), control_.NextTickNs(),
                             dtrUpAtNs_ != 0 ? dtrUpAtNs_ : INT64_MAX});
    timespec timeout{};
    timespec* tp = nullptr;
    // INT64_MAX means that nothing is planned, and the null timeout then lets the poll wait
    // without end. Otherwise the wait is held at zero or more, because ppoll refuses a negative
    // time.
    if (wake != INT64_MAX) {
      const int64_t wait = std::max<int64_t>(0, wake - NowNs());
      timeout.tv_sec = wait / 1000000000LL;
      timeout.tv_nsec = wait % 1000000000LL;
      tp = &timeout;
    }
    if (ppoll(fds.data(), fds.size(), tp, nullptr) < 0) {
      if (errno == EINTR) continue;
      std::cerr << "lk70sim: poll: " << std::strerror(errno) << "\n";
      return 1;
    }
    // k has to step through the slots in the order, and under the same conditions, in which they
    // were added above.
    std::size_t k = 0;
    const pollfd portFd = fds[k++];
    if (port_ && (portFd.revents & POLLIN)) ReadLine();
    if (port_ && !port_->isPty() && (portFd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      std::cerr << "lk70sim: " << port_->path() << " has gone\n";
      return 1;
    }
    if (sigFd >= 0 && (fds[k++].revents & POLLIN)) break;
    // Standard input ending leaves no more commands from there; the
    // simulator keeps running.
    if (stdinOpen && (fds[k++].revents & (POLLIN | POLLHUP))) {
      stdinOpen = input.Read([&](const std::string& line) { std::cout << run(line) << std::flush; });
    }
    socket_.Serve(fds, socketFds, run);
  }
  if (sigFd >= 0) close(sigFd);
  return 0;
}

void Program::ReadLine() {
  char buf[512];
  const ssize_t n = read(port_->fd(), buf, sizeof buf);
  if (n <= 0) return;
  const HeardLine heard = port_->Heard();
  const int64_t now = NowNs();
  // n characters span n - 1 character times: of 8 read together, the last is taken to have arrived
  // now and the first 7 character times ago.
  const int64_t first = now - (n - 1) * CharacterNs(heard.speed);
  line_.Receive(std::string_view(buf, static_cast<std::size_t>(n)), first, heard);
}

}  // namespace lk70sim

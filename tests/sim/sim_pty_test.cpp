// lk70sim as its own process on a real pseudo-terminal, talked to by a
// hand-written client: replies come paced at the line speed and only when
// the client's line settings match the equipment's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The simulator program next to this test binary.
std::string SimulatorPath() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : (self.parent_path() / "lk70sim").string();
}

class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, STDERR_FILENO);
      std::vector<char*> argv;
      static std::string exe;
      exe = SimulatorPath();
      argv.push_back(exe.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    // The first line of its output is the pseudo-terminal's path.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0) {
      char buf[256];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (line.find('\n') != std::string::npos) path_ = line.substr(0, line.find('\n'));
  }
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  const std::string& path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

// The console's end of the line, done by hand.
class Client {
 public:
  explicit Client(const std::string& path) { fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void Set(speed_t speed, bool odd, bool none = false) {
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD);
    t.c_cflag |= CREAD | CLOCAL | CSTOPB | (none ? CS8 : CS7 | PARENB);
    if (odd) t.c_cflag |= PARODD;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(fd_, TCSANOW, &t);
  }
  struct Reply { std::string text; int64_t firstNs = 0; int64_t lastNs = 0; };
  // Sends the frame and collects until "]" or the wait runs out.
  Reply Ask(const std::string& frame, int waitMs) {
    tcflush(fd_, TCIFLUSH);
    Reply r;
    if (write(fd_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return r;
    const int64_t end = NowNs() + static_cast<int64_t>(waitMs) * 1000000;
    while (r.text.find(']') == std::string::npos) {
      const int64_t left = end - NowNs();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left / 1000000) + 1) <= 0) continue;
      char buf[256];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) continue;
      const int64_t now = NowNs();
      if (r.text.empty()) r.firstNs = now;
      r.lastNs = now;
      r.text.append(buf, static_cast<std::size_t>(n));
    }
    return r;
  }

 private:
  int fd_ = -1;
};

TEST(SimPty, RepliesArePacedAndNeedMatchingLineSettings) {
  if (!std::filesystem::exists(SimulatorPath())) GTEST_SKIP() << "lk70sim not built next to the tests";
  SimProcess sim({"--no-stdin", "--address", "6", "--baud", "1200", "--parity", "OD", "--turnaround", "2"});
  ASSERT_FALSE(sim.path().empty());
  Client client(sim.path());
  ASSERT_TRUE(client.ok());

  client.Set(B1200, true);
  const Client::Reply reply = client.Ask("<7/PACOS_\r", 3000);
  ASSERT_EQ(reply.text.size(), 26u) << reply.text;
  EXPECT_EQ(reply.text.substr(0, 9), ">7/PACOS_");
  EXPECT_EQ(reply.text.substr(23), "\r\n]");
  // 11 bit times a character at 1200 baud: the first character to the last
  // spans 25 character times, 229 ms.
  const int64_t span = reply.lastNs - reply.firstNs;
  EXPECT_GE(span, 25 * 11 * 1000000000LL / 1200 * 9 / 10);
  EXPECT_LT(span, 25 * 11 * 1000000000LL / 1200 + 2000000000LL);

  // Wrong speed: silence. Wrong parity: only the error answer.
  client.Set(B2400, true);
  EXPECT_EQ(client.Ask("<7/PACOS_\r", 600).text, "");
  client.Set(B1200, false);
  EXPECT_EQ(client.Ask("<7/PACOS_\r", 1500).text, ">7/PACOS_?OD\r\n]");

  // A speed change takes effect after its acknowledgement.
  client.Set(B1200, true);
  EXPECT_EQ(client.Ask("<6/BR_9600\r", 1500).text, ">6/BR_9600\r\n]");
  EXPECT_EQ(client.Ask("<6/LM_\r", 600).text, "");
  client.Set(B9600, true);
  EXPECT_EQ(client.Ask("<6/LM_\r", 1500).text, ">6/LM_EN\r\n]");
}

}  // namespace

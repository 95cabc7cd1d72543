// lk70sim as a program: its options, its scenario check at start, and the
// hang-up and unplug commands of its control socket.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/rig.h"

namespace {

// Runs the built simulator as a child process and checks its exit status, its output and its
// behaviour on a real pseudo-terminal. The program is looked for beside the test binary, and the
// tests skip when it is not there. Runs that end by themselves go through RunToEnd, which blocks
// until the exit. The hang-up test instead keeps a SimWithControl alive, sends it commands over a
// Unix socket, and questions the equipment through the linked line with OpenLine and Ask.
std::string SimulatorPath() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // On failure the empty path makes the exists() checks false, so the tests skip instead of
  // failing.
  return ec ? std::string() : (self.parent_path() / "lk70sim").string();
}

// Runs the simulator to its end; its exit status and everything it wrote.
int RunToEnd(const std::string& args, std::string& output) {
  // The shell splits args into words, so a path passed in it must hold no spaces or shell
  // characters. Error output joins the same pipe, which lets the tests search both streams in one
  // string.
  const std::string command = SimulatorPath() + " --no-stdin " + args + " 2>&1 </dev/null";
  std::FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  const int status = pclose(p);
  // A simulator ended by a signal gives -1, which no normal exit status (0 to 255) can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimProgram, ScenarioWithABadLineRefusesToStartNamingTheLine) {
  if (!std::filesystem::exists(SimulatorPath())) GTEST_SKIP() << "lk70sim not built next to the tests";
  trv::testing::TempDir dir;
  const std::string file = (dir.path() / "steps.txt").string();
  std::ofstream(file) << "# a fault and a typo\n2 fault A HPA on\n+3 mode B slient\n+5 mode B normal\n";
  std::string output;
  EXPECT_EQ(RunToEnd("--baud=4800 --scenario " + file, output), 2);
  EXPECT_NE(output.find("scenario " + file + ": line 3: mode B slient: "), std::string::npos) << output;
  EXPECT_EQ(output.find("/dev/pts/"), std::string::npos) << "no line is opened";
}

TEST(SimProgram, OptionsTakeTheirValueEitherWay) {
  if (!std::filesystem::exists(SimulatorPath())) GTEST_SKIP() << "lk70sim not built next to the tests";
  struct Case { const char* args; int status; const char* says; };
  const Case cases[] = {
      {"--baud=1234", 2, "--baud needs 300, 600"},
      {"--baud", 2, "--baud needs a value"},
      {"--bogus", 2, "lk70sim: unrecognized option --bogus\nTry 'lk70sim --help' for more information.\n"},
      {"-x", 2, "unrecognized option -x\n"},
      {"--verbose=yes", 2, "--verbose takes no value\n"},
      {"stray", 2, "unexpected argument stray\n"},
      {"--help", 0, "Usage: lk70sim"},
      {"-h", 0, "  -V, --version"},
      {"--vers", 0, "lk70sim 1."},
      {"-V", 0, "lk70sim 1."},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(RunToEnd(c.args, output), c.status) << c.args;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.args << ": " << output;
  }
}

TEST(SimProgram, HelpFitsATerminalAndTheStartLineOffersNoStdinItDoesNotRead) {
  if (!std::filesystem::exists(SimulatorPath())) GTEST_SKIP() << "lk70sim not built next to the tests";
  std::string help;
  ASSERT_EQ(RunToEnd("--help", help), 0);
  std::size_t start = 0, number = 1;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1, ++number)
    EXPECT_LE(end - start, 79u) << "line " << number << ": " << help.substr(start, end - start);

  trv::testing::TempDir dir;
  const std::string file = (dir.path() / "steps.txt").string();
  // The quit step ends the run after 0.1 s; RunToEnd gives the simulator no other order to stop.
  std::ofstream(file) << "0.1 quit\n";
  std::string output;
  EXPECT_EQ(RunToEnd("--scenario " + file, output), 0);
  EXPECT_NE(output.find("lk70sim: redundant system on /dev/pts/"), std::string::npos) << output;
  EXPECT_EQ(output.find("help"), std::string::npos) << output;
}

// The simulator in the background, with a control socket and a link.
class SimWithControl {
 public:
  explicit SimWithControl(const std::filesystem::path& dir)
      : link_((dir / "line").string()), control_((dir / "control").string()) {
    pid_ = fork();
    if (pid_ == 0) {
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
      const std::string exe = SimulatorPath();
      execl(exe.c_str(), exe.c_str(), "--no-stdin", "--baud", "4800", "--link", link_.c_str(),
            "--control", control_.c_str(), static_cast<char*>(nullptr));
      // _exit leaves the forked copy without running the test program's exit handlers or flushing
      // its buffered output a second time.
      _exit(127);
    }
    // Waits up to 200 times 20 ms, about 4 s, for both paths to appear. Running out raises no
    // error here, so the test checks the link itself.
    for (int i = 0; i < 200 && !(std::filesystem::exists(link_) && std::filesystem::exists(control_)); ++i)
      usleep(20000);
  }
  ~SimWithControl() {
    // The guard matters after a failed fork: kill with pid -1 would signal every process the user
    // may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      // Waiting reaps the child and keeps the temporary directory in place until the simulator has
      // ended.
      waitpid(pid_, &status, 0);
    }
  }
  const std::string& link() const { return link_; }
  std::string Command(const std::string& line) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copying one byte less than the field holds leaves the zeroed last byte as terminator.
    std::strncpy(addr.sun_path, control_.c_str(), sizeof addr.sun_path - 1);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      const std::string text = line + "\n";
      if (write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
        pollfd p{fd, POLLIN, 0};
        char buf[256];
        // Reads up to the first newline; the 3 s limit applies to each wait, not to the whole
        // answer. A failed connection or a silent simulator yields an empty or partial string.
        while (answer.find('\n') == std::string::npos && poll(&p, 1, 3000) > 0) {
          const ssize_t n = read(fd, buf, sizeof buf);
          if (n <= 0) break;
          answer.append(buf, static_cast<std::size_t>(n));
        }
      }
    }
    close(fd);
    return answer;
  }

 private:
  pid_t pid_ = -1;
  std::string link_, control_;
};

int OpenLine(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fd;
  termios t{};
  tcgetattr(fd, &t);
  // Raw mode delivers bytes as they come; otherwise the terminal could hold them back for a full
  // line or translate the "\r\n" in replies.
  cfmakeraw(&t);
  t.c_cflag |= CREAD | CLOCAL | CSTOPB | CS7 | PARENB;
  // Must agree with the --baud 4800 given to the simulator, which leaves requests at another speed
  // unanswered.
  cfsetispeed(&t, B4800);
  cfsetospeed(&t, B4800);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

std::string Ask(int fd, const std::string& frame) {
  std::string reply;
  if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return reply;
  pollfd p{fd, POLLIN, 0};
  // Stops at the closing "]" or after 2 s without data, and returns whatever came by then.
  while (reply.find(']') == std::string::npos && poll(&p, 1, 2000) > 0) {
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  return reply;
}

// What the console's serial service watches for: a hang-up on its open line.
bool HungUp(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 2000) <= 0) return false;
  if (p.revents & POLLHUP) return true;
  char c;
  // Without POLLHUP, end of file or a read error also counts as a hang-up, while a byte received
  // means the line is still up.
  return read(fd, &c, 1) <= 0;
}

TEST(SimProgram, HangupAndUnplugKeepTheEquipmentsState) {
  if (!std::filesystem::exists(SimulatorPath())) GTEST_SKIP() << "lk70sim not built next to the tests";
  trv::testing::TempDir dir;
  // Declared after dir so that it is destroyed first: the simulator stops before its directory is
  // removed.
  SimWithControl sim(dir.path());
  ASSERT_TRUE(std::filesystem::exists(sim.link()));
  // This identity serves as a marker: finding it again after the hang-up and after the replug
  // shows that the equipment's state was kept.
  EXPECT_EQ(sim.Command("set S id 316 SW_9.99"), "ok\n");
  int fd = OpenLine(sim.link());
  ASSERT_GE(fd, 0);
  EXPECT_NE(Ask(fd, "<1/ET_\r").find("316 SW_9.99\r\n"), std::string::npos);

  EXPECT_EQ(sim.Command("hangup"), "ok\n");
  EXPECT_TRUE(HungUp(fd));
  close(fd);
  fd = OpenLine(sim.link());  // the same path leads to the line again
  ASSERT_GE(fd, 0);
  EXPECT_NE(Ask(fd, "<1/ET_\r").find("316 SW_9.99\r\n"), std::string::npos);

  EXPECT_EQ(sim.Command("unplug"), "ok\n");
  EXPECT_TRUE(HungUp(fd));
  close(fd);
  EXPECT_FALSE(std::filesystem::exists(sim.link())) << "the device node is gone";
  // A second unplug is refused, and the replug that follows still works.
  EXPECT_EQ(sim.Command("unplug"), "error: the line is unplugged (replug first)\n");
  EXPECT_EQ(sim.Command("replug"), "ok\n");
  // Opened without any wait, so the link must already be back when "ok" is answered.
  fd = OpenLine(sim.link());
  ASSERT_GE(fd, 0);
  EXPECT_NE(Ask(fd, "<1/ET_\r").find("316 SW_9.99\r\n"), std::string::npos);
  close(fd);
}

}  // namespace

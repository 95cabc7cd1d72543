// The data files are never read or replaced through a symbolic link or
// when they are not regular files; new ones get 0666 less the umask, a
// replaced one keeps its mode; leftovers of killed saves go at start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "core/data_file.h"
#include "core/fatal_error.h"
#include "support/files.h"
#include "support/rig.h"

namespace trv {
namespace {

using testing::ReadFile;
using testing::Rig;
using testing::WriteFile;

struct DataFileCase {
  const char* file;
  std::function<void(Console&)> use;  // reads (and may write) the file
};

const DataFileCase kReaders[] = {
    {"trv_lk.flt", [](Console& c) { c.faults.LoadFaultLog(); }},
    {"trv_lk.ini", [](Console& c) { c.core.ReadSettings(); }},
    {"trv_lk.key", [](Console& c) { c.terminal.LoadKeyMacros(); }},
};

const DataFileCase kWriters[] = {
    {"trv_lk.flt", [](Console& c) { c.faults.SaveFaultLog(); }},
    {"trv_lk.flt",
     [](Console& c) {  // an append to a file loaded whole
       c.faults.AddFaultRecord(DeviceAt(1), 18);
     }},
    {"trv_lk.ini", [](Console& c) { c.core.WriteSettingsFile(); }},
    {"trv_lk.key", [](Console& c) { c.terminal.SaveKeyMacros(); }},
};

std::string FatalMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalErrorExit& e) {
    return e.what();
  }
  return "";
}

// A writer's failure: fatal for the settings and the key macros; for the
// fault log, noted and shown while monitoring goes on.
std::string FailureOf(Console& c, const std::function<void()>& action) {
  const std::string fatal = FatalMessageOf(action);
  if (!fatal.empty()) return fatal;
  return c.faults.SaveFailing() ? c.faults.SaveFailure() : c.terminal.MacroFileFailure();
}

mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st{};
  lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(DataFiles, SymbolicLinksAreNeitherReadNorReplaced) {
  const std::string secret = "03/05/96\t14:07:09\tUnit B\tsecret\r\n";
  for (const DataFileCase& k : kReaders) {
    Rig rig;
    const std::filesystem::path elsewhere = rig.dir.path() / "elsewhere";
    WriteFile(elsewhere, secret);
    std::filesystem::create_symlink(elsewhere, rig.dir.path() / k.file);
    const std::string message = FatalMessageOf([&] { k.use(*rig.console); });
    EXPECT_EQ(message, std::string(k.file) + " is a symbolic link; it is neither read nor replaced") << k.file;
    EXPECT_TRUE(std::filesystem::is_symlink(rig.dir.path() / k.file)) << k.file;
    EXPECT_EQ(ReadFile(elsewhere), secret) << k.file;
  }
  // A link that appears after the file was read is not written through or
  // replaced either.
  for (const DataFileCase& k : kWriters) {
    Rig rig;
    WriteFile(rig.dir.path() / "trv_lk.flt", "");
    rig.console->faults.LoadFaultLog();
    const std::filesystem::path elsewhere = rig.dir.path() / "elsewhere";
    WriteFile(elsewhere, secret);
    std::filesystem::remove(rig.dir.path() / k.file);
    std::filesystem::create_symlink(elsewhere, rig.dir.path() / k.file);
    const std::string message = FailureOf(*rig.console, [&] { k.use(*rig.console); });
    EXPECT_NE(message.find(std::string(k.file) + " is a symbolic link"), std::string::npos) << message;
    EXPECT_TRUE(std::filesystem::is_symlink(rig.dir.path() / k.file)) << k.file;
    EXPECT_EQ(ReadFile(elsewhere), secret) << k.file;
  }
}

TEST(DataFiles, AnythingButARegularFileIsRefusedAndLeftAlone) {
  const struct {
    const char* kind;
    std::function<void(const std::filesystem::path&)> make;
    const char* says;
  } kinds[] = {
      {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "is a folder"},
      {"pipe", [](const std::filesystem::path& p) { mkfifo(p.c_str(), 0600); }, "is a pipe"},
  };
  for (const auto& kind : kinds) {
    for (const DataFileCase& k : kReaders) {
      Rig rig;
      const std::filesystem::path path = rig.dir.path() / k.file;
      kind.make(path);
      // A pipe must not hang the start: open() does not wait for a writer.
      const std::string message = FatalMessageOf([&] { k.use(*rig.console); });
      EXPECT_EQ(message, std::string(k.file) + " " + kind.says +
                             ", not a regular file; it is neither read nor replaced")
          << kind.kind << " " << k.file;
      EXPECT_FALSE(std::filesystem::is_regular_file(path)) << kind.kind << " " << k.file;
    }
    for (const DataFileCase& k : kWriters) {
      Rig rig;
      WriteFile(rig.dir.path() / "trv_lk.flt", "");
      rig.console->faults.LoadFaultLog();
      const std::filesystem::path path = rig.dir.path() / k.file;
      std::filesystem::remove(path);
      kind.make(path);
      const std::string message = FailureOf(*rig.console, [&] { k.use(*rig.console); });
      EXPECT_NE(message.find(std::string(k.file) + " " + kind.says), std::string::npos)
          << kind.kind << " " << k.file << ": " << message;
      EXPECT_FALSE(std::filesystem::is_regular_file(path)) << kind.kind << " " << k.file;
    }
  }
}

TEST(DataFiles, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
  const mode_t previous = umask(027);
  for (const DataFileCase& k : kWriters) {
    Rig rig;
    if (std::string(k.file) == "trv_lk.flt") rig.console->faults.LoadFaultLog();  // none yet
    k.use(*rig.console);
    EXPECT_EQ(ModeOf(rig.dir.path() / k.file), 0640u) << k.file;
  }
  for (const DataFileCase& k : kWriters) {
    Rig rig;
    const std::filesystem::path path = rig.dir.path() / k.file;
    WriteFile(rig.dir.path() / "trv_lk.flt", "");
    rig.console->faults.LoadFaultLog();
    WriteFile(path, "");
    chmod(path.c_str(), 0604);
    k.use(*rig.console);
    EXPECT_EQ(ModeOf(path), 0604u) << k.file;
  }
  umask(previous);
}

// A save killed half-way (the second Ctrl+C during the exit's save, or
// kill -9) leaves the old file whole and nothing beside it: the new file
// has no name until it is complete.
TEST(DataFiles, ASaveKilledHalfWayLeavesNoFileBehind) {
  testing::TempDir dir;
  const std::filesystem::path path = dir.path() / "trv_lk.flt";
  WriteFile(path, "old\r\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFile out(path);
    if (!out.Open()) _exit(2);
    out.Write(std::string(1 << 20, 'x'));
    raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not open the file";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) (void)entry, ++files;
  EXPECT_EQ(files, 1);
  EXPECT_EQ(ReadFile(path), "old\r\n");
}

// A read-only data file stays as it is, as it did when files were opened
// for writing in place (root may write anything: nothing to see there).
TEST(DataFiles, AReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  for (const DataFileCase& k : kWriters) {
    Rig rig;
    WriteFile(rig.dir.path() / "trv_lk.flt", "");
    rig.console->faults.LoadFaultLog();
    const std::filesystem::path path = rig.dir.path() / k.file;
    WriteFile(path, "kept\r\n");
    chmod(path.c_str(), 0444);
    EXPECT_NE(FailureOf(*rig.console, [&] { k.use(*rig.console); }).find("Cannot open"), std::string::npos) << k.file;
    EXPECT_EQ(ReadFile(path), "kept\r\n") << k.file;
  }
}

// A write to a slow descriptor (NFS mounted with intr, FUSE) that a signal
// without SA_RESTART interrupts before any byte went is tried again, not a
// failed save. A full pipe stands for the slow file.
TEST(DataFiles, AWriteInterruptedByASignalIsTriedAgain) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  std::size_t filled = 0;
  const std::string block(4096, 'f');
  for (ssize_t n; (n = write(fds[1], block.data(), block.size())) > 0;) filled += static_cast<std::size_t>(n);
  ASSERT_EQ(fcntl(fds[1], F_SETFL, 0), 0);

  struct sigaction interrupting = {};
  struct sigaction previous = {};
  interrupting.sa_handler = [](int) {};
  sigemptyset(&interrupting.sa_mask);
  interrupting.sa_flags = 0;  // no SA_RESTART: a blocked write ends with EINTR
  ASSERT_EQ(sigaction(SIGUSR1, &interrupting, &previous), 0);

  std::atomic<bool> written{false};
  std::string received;
  const pthread_t writer = pthread_self();
  std::thread disk([&] {
    // Signals while the write waits, then the room it waits for.
    for (int i = 0; i < 25 && !written; ++i) {
      pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
      received.append(buffer, static_cast<std::size_t>(n));
  });
  const std::string text = "03/05/96 14:07:09 Unit A HPA:  High Power Amplifier fault\r\n";
  const bool ok = WriteAllTo(fds[1], text.data(), text.size());
  written = true;
  close(fds[1]);
  disk.join();
  close(fds[0]);
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(received.size(), filled + text.size());
  EXPECT_EQ(received.substr(filled), text);
}

// Only the console's own temporary files go: whatever else lies beside the
// data files stays byte for byte, the names an earlier version gave its
// temporary files included (they cannot be told from an operator's copy).
TEST(DataFiles, OnlyTheConsolesOwnTemporaryFilesAreRemovedAtStart) {
  Rig rig;
  const auto& dir = rig.dir.path();
  std::vector<std::string> own;
  for (const char* target : {"trv_lk.flt", "trv_lk.key", "trv_lk.ini", "trv_lk.arc", "write-check"}) {
    std::string templ = TemporaryNameStem(dir / target) + "XXXXXX";
    const int fd = mkstemp(templ.data());
    ASSERT_GE(fd, 0);
    close(fd);
    own.push_back(templ);
  }
  const char* others[] = {"trv_lk.flt", "trv_lk.flt.backup", "trv_lk.flt.240101", "trv_lk.ini.old123",
                          "trv_lk.key.Ab3xY9", "trv_lk.flt.old", ".trv_lk70-tmp.trv_lk.flt.ABCDEFG",
                          ".trv_lk70-tmp.trv_lk.flt.AB-DEF", ".trv_lk70-tmp.other.ABCDEF",
                          "x.trv_lk70-tmp.trv_lk.flt.ABCDEF"};
  for (const char* name : others) WriteFile(dir / name, std::string("kept ") + name + "\n");
  std::filesystem::create_directory(dir / ".trv_lk70-tmp.trv_lk.key.ABCDEF");  // not a file: stays
  EXPECT_EQ(RemoveLeftoverTemporaryFiles(dir), 5);
  for (const std::string& name : own) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  for (const char* name : others) EXPECT_EQ(ReadFile(dir / name), std::string("kept ") + name + "\n") << name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / ".trv_lk70-tmp.trv_lk.key.ABCDEF"));
}

}  // namespace
}  // namespace trv

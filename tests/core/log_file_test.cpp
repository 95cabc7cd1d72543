// A side log that nothing under its name can hold: only a regular file is
// opened, never through a link, and whatever else is there is refused with
// the path named.
#include "core/log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "support/files.h"
#include "support/rig.h"

namespace trv {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// GoogleTest builds a new fixture object for each test, so each test starts with its own `dir` and
// file names cannot collide between tests.
class LogFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // Only joins the name to the folder and creates nothing, so a test can also name a file that
  // must not exist yet.
  std::filesystem::path Path(const char* name) { return dir.path() / name; }
};

TEST_F(LogFileTest, ARegularFileIsAppendedToAndAMissingOneCreated) {
  const auto kept = Path("kept.log");
  WriteFile(kept, "before\n");
  LogFile log;
  // An empty string from `Open` means success; otherwise the string is the reason for the refusal.
  ASSERT_EQ(log.Open(kept), "");
  EXPECT_TRUE(log.Write("after\n"));
  // Read back while `log` is still open, so the line must have reached the file by the time
  // `Write` returns.
  EXPECT_EQ(ReadFile(kept), "before\nafter\n");

  LogFile fresh;
  ASSERT_EQ(fresh.Open(Path("new.log")), "");
  EXPECT_TRUE(fresh.Write("one\n"));
  EXPECT_EQ(ReadFile(Path("new.log")), "one\n");
  EXPECT_EQ(fresh.Dropped(), 0u);
}

// Each of these would either hold the console (a FIFO nobody reads) or
// write where the name does not say (a link, a device).
TEST_F(LogFileTest, AnythingButARegularFileIsRefusedNamingThePath) {
  const auto target = Path("target.log");
  WriteFile(target, "untouched\n");
  struct Case {
    const char* name;
    std::function<std::filesystem::path()> make;
    const char* kind;
  };
  int readerFd = -1;
  int socketFd = -1;
  const Case cases[] = {
      {"fifo without reader",
       [&] {
         const auto p = Path("nobody.fifo");
         mkfifo(p.c_str(), 0600);
         return p;
       },
       "a FIFO"},
      {"fifo with a reader that never reads",
       [&] {
         const auto p = Path("reader.fifo");
         mkfifo(p.c_str(), 0600);
         readerFd = open(p.c_str(), O_RDONLY | O_NONBLOCK);
         return p;
       },
       "a FIFO"},
      {"link to a regular file",
       [&] {
         const auto p = Path("link.log");
         std::filesystem::create_symlink(target, p);
         return p;
       },
       "a symbolic link"},
      {"dangling link",
       [&] {
         const auto p = Path("dangling.log");
         std::filesystem::create_symlink(Path("nowhere.log"), p);
         return p;
       },
       "a symbolic link"},
      {"device", [] { return std::filesystem::path("/dev/null"); }, "a device"},
      {"socket",
       [&] {
         const auto p = Path("log.sock");
         socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
         if (bind(socketFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ADD_FAILURE() << "bind " << p;
         return p;
       },
       "a socket"},
      {"folder",
       [&] {
         const auto p = Path("folder.log");
         std::filesystem::create_directory(p);
         return p;
       },
       "a folder"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::filesystem::path p = k.make();
    LogFile log;
    const std::string why = log.Open(p);
    EXPECT_NE(why.find(p.string()), std::string::npos) << why;
    EXPECT_NE(why.find(k.kind), std::string::npos) << why;
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.Write("line\n"));
  }
  EXPECT_EQ(ReadFile(target), "untouched\n");
  EXPECT_FALSE(std::filesystem::exists(Path("nowhere.log")));
  if (readerFd >= 0) close(readerFd);
  if (socketFd >= 0) close(socketFd);
}

}  // namespace
}  // namespace trv

namespace trv {
namespace {

// A full disk (/dev/full fails every write with ENOSPC): the failure is
// kept with its reason, told once, and the log takes up again by itself.
TEST(LogFileFailure, AFullDiskIsNamedAndTheLogTakesUpAgain) {
  testing::TempDir dir;
  const auto path = dir.path() / "side.log";
  LogFile log;
  ASSERT_EQ(log.Open(path), "");
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const int file = log.SwapDescriptorForTest(full);
  EXPECT_FALSE(log.Write("one\n"));
  EXPECT_EQ(log.Failure(), ENOSPC);
  EXPECT_TRUE(log.TakeChange());
  EXPECT_FALSE(log.Write("two\n"));
  EXPECT_FALSE(log.TakeChange()) << "the same failure is told once";
  EXPECT_EQ(log.LostInFailure(), 2u);

  close(log.SwapDescriptorForTest(file));
  EXPECT_TRUE(log.Write("three\n"));
  EXPECT_EQ(log.Failure(), 0);
  EXPECT_TRUE(log.TakeChange());
  EXPECT_EQ(log.LastFailure(), ENOSPC);
  EXPECT_EQ(log.LostInFailure(), 2u);
  EXPECT_EQ(log.Dropped(), 2u);
  EXPECT_EQ(testing::ReadFile(path), "three\n");
  EXPECT_EQ(ErrorText(ENOSPC), "No space left on device (ENOSPC)");
}

}  // namespace
}  // namespace trv

// trv_lk70 --list-ports against pseudo-terminals: a free one, one another
// program holds, a missing device and a network port as COM1 to COM4, and
// a host folder with a /dev/serial/by-id/ name and a tty with hardware.
#include "platform/serial/port_listing.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/pty.h"

namespace trv {
namespace {

class PortListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(free_.slave, 0);
    ASSERT_GE(held_.slave, 0);
    // Another program's lock, on a description of its own.
    holder_ = open(held_.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_EQ(flock(holder_, LOCK_EX | LOCK_NB), 0);
    char pattern[] = "/tmp/trv-ports-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("TRV_LK70_COM1", free_.slavePath.c_str(), 1);
    setenv("TRV_LK70_COM2", held_.slavePath.c_str(), 1);
    setenv("TRV_LK70_COM3", (root_ + "/ttyUSB7").c_str(), 1);
    setenv("TRV_LK70_COM4", "rfc2217://127.0.0.1:7001", 1);
  }
  void TearDown() override {
    for (const char* v : {"TRV_LK70_COM1", "TRV_LK70_COM2", "TRV_LK70_COM3", "TRV_LK70_COM4"}) unsetenv(v);
    if (holder_ >= 0) close(holder_);
    std::filesystem::remove_all(root_);
  }
  testing::Pty free_, held_;
  int holder_ = -1;
  std::string root_;
};

TEST_F(PortListingTest, SaysWhatEachComPortIsAndWhetherItOpens) {
  const std::string listing = ListPorts({root_ + "/dev", root_ + "/sys"});
  const std::string lines[] = {
      "  COM1  " + free_.slavePath + "  opens  (TRV_LK70_COM1)\n",
      "  COM2  " + held_.slavePath + "  held by another program  (TRV_LK70_COM2)\n",
      "  COM3  " + root_ + "/ttyUSB7  no such device  (TRV_LK70_COM3)\n",
      "  COM4  rfc2217://127.0.0.1:7001  network port (not tried)  (TRV_LK70_COM4)\n",
  };
  for (const std::string& line : lines) EXPECT_NE(listing.find(line), std::string::npos) << line << listing;
  // Listing took no lock that stays: the free port still opens for the console.
  const int fd = open(free_.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

TEST_F(PortListingTest, ListsTheStableNamesAndTheTtysWithHardware) {
  namespace fs = std::filesystem;
  fs::create_directories(root_ + "/dev/serial/by-id");
  fs::create_symlink(held_.slavePath, root_ + "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
  fs::create_symlink(free_.slavePath, root_ + "/dev/ttyUSB0");
  fs::create_directories(root_ + "/sys/ttyUSB0/device");
  for (int i = 1; i < 32; ++i)  // built-in ports without their UART
    fs::create_directories(root_ + "/sys/ttyS" + std::to_string(i) + "/device");
  fs::create_directories(root_ + "/sys/tty5");           // a virtual console: no hardware
  const std::string listing = ListPorts({root_ + "/dev", root_ + "/sys"});
  const std::string found = listing.substr(listing.find("Serial devices found:\n"));
  EXPECT_NE(found.find("  " + root_ + "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0 -> " + held_.slavePath +
                       "  held by another program\n"),
            std::string::npos)
      << found;
  EXPECT_NE(found.find("  " + root_ + "/dev/ttyUSB0  opens\n"), std::string::npos) << found;
  // ... summed up, in order, within 80 columns.
  EXPECT_NE(found.find("  without hardware: ttyS1 ttyS2 ttyS3 "), std::string::npos) << found;
  EXPECT_NE(found.find(" ttyS31\n"), std::string::npos) << found;
  for (std::size_t at = 0, end; (end = found.find('\n', at)) != std::string::npos; at = end + 1) {
    if (found.compare(at, 20, "  without hardware: ") == 0 || found.compare(at, 4, "    ") == 0) {
      EXPECT_LE(end - at, 80u) << found.substr(at, end - at);
    }
  }
  EXPECT_EQ(found.find("tty5"), std::string::npos) << found;
}

}  // namespace
}  // namespace trv

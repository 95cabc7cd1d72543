// The line's black box: what it writes is what lk70sim --replay reads back,
// byte for byte and in time; it rotates by size keeping two files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "link/line_recorder.h"
#include "platform/system_log/system_log.h"
#include "platform/time/virtual_clock.h"
#include "replay.h"
#include "support/files.h"
#include "support/rig.h"

namespace trv {
namespace {

using testing::ReadFile;

// Drives LineRecorder through its own calls and, in one test, through a whole console, and checks
// the file it leaves. Time moves only when a test advances the virtual clock, so stamps and delays
// can be compared digit for digit. Sent frames and received chunks go in, a flush brings the
// batched lines to disk, and the file is then read as text or loaded by lk70sim's ReplayScript.
// Disk trouble is played by swapping the open descriptor for /dev/full. In the rig the directory
// comes first, because the path is built from it and it must outlive the recorder.
struct RecorderRig {
  testing::TempDir dir;
  VirtualClock clock;
  LineRecorder recorder;
  std::filesystem::path path = dir.path() / "line.log";

  explicit RecorderRig(uint64_t limit = LineRecorder::kDefaultLimitBytes) {
    // Hour, minute, second, hundredths, day, month, year: the header of the first test shows this
    // as 2026-12-26 09:12:03.410.
    clock.startOfDay = {9, 12, 3, 41, 26, 12, 2026};
    // Open answers with an error text, empty on success. EXPECT is used because gtest's ASSERT
    // returns from the function, which a constructor does not allow.
    EXPECT_EQ(recorder.Open(path, limit, clock), "");
  }
  void After(double seconds) { clock.Advance(static_cast<int64_t>(seconds * 1e9)); }
};

// Stamps are cut to the millisecond, delays are rounded: 3.41 + 0.0123 s shows as 03.422, the sum
// 4.9659 s as 04.965, but the 0.0026 s between two chunks as +0.003.
TEST(LineRecorder, FramesAreCommentsAndChunksAreDueAfterTheirFrame) {
  RecorderRig r;
  r.recorder.ChunkReceived("\x13");  // noise before any frame
  r.After(0.0123);
  r.recorder.FrameSent("<1/PACFS_\r");
  r.After(0.041);
  r.recorder.ChunkReceived(">1/PACFS_0\x08\x08@\r\n]");
  r.After(0.0026);
  r.recorder.ChunkReceived(" x\\ ");
  r.After(1.5);
  // This frame does not begin with "<", so the next chunk gets no "@" prefix. Its delay is still
  // counted from the frame: +0.000, not the 1.5 s since the chunk before.
  r.recorder.FrameSent(" 2/LM_\r");  // nothing for a replay to wait for
  // The length is given because the text begins with a NUL, at which a plain literal would end.
  r.recorder.ChunkReceived(std::string("\0\xff", 2));
  r.recorder.FlushNow();
  EXPECT_EQ(ReadFile(r.path),
            "# trv_lk70 line log opened 2026-12-26 09:12:03.410 (lk70sim --replay plays it)\n"
            "+0.000 \\x13\n"
            "# 09:12:03.422 sent <1/PACFS_\\r\n"
            "@<1/PACFS_ +0.041 >1/PACFS_0\\x08\\x08@\\r\\n]\n"
            "+0.003 \\x20x\\\\\\x20\n"
            "# 09:12:04.965 sent \\x202/LM_\\r\n"
            "+0.000 \\x00\\xFF\n");
}

TEST(LineRecorder, EveryByteValueReplaysAsItWasReceived) {
  RecorderRig r;
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Besides all 256 byte values, these are texts the file's own syntax could swallow: outer
  // blanks, something that looks like an escape, the comment sign, and line ends.
  const std::string chunks[] = {all, " leading and trailing ", "\\x41 is not A", "#", "\r\n]"};
  r.recorder.FrameSent("<2/PACOS_\r");
  for (const std::string& chunk : chunks) {
    r.After(0.25);
    r.recorder.ChunkReceived(chunk);
  }
  r.recorder.FlushNow();
  lk70sim::ReplayScript script;
  std::string error;
  ASSERT_TRUE(script.Load(r.path.string(), error)) << error;
  ASSERT_EQ(script.chunks().size(), std::size(chunks));
  lk70sim::ReplayPlayer player(script);
  EXPECT_TRUE(player.Start(0).empty()) << "every chunk waits for the frame";
  // The frame goes out at 1 s on the player's clock. Delays add up from chunk to chunk, so the
  // first is due at 1.25 s and the fifth at 2.25 s.
  const auto due = player.OnFrame("<2/PACOS_\r", 1'000'000'000);
  ASSERT_EQ(due.size(), std::size(chunks));
  for (std::size_t i = 0; i < std::size(chunks); ++i) {
    EXPECT_EQ(due[i].bytes, chunks[i]) << i;
    EXPECT_EQ(due[i].atNs, 1'000'000'000 + static_cast<int64_t>(i + 1) * 250'000'000) << i;
  }
}

TEST(LineRecorder, RotatesBySizeKeepingTheNewestTwoFiles) {
  RecorderRig r(LineRecorder::kSmallestLimitBytes);
  // A round writes about 68 bytes, a comment line and a chunk line, so 1000 rounds give some 68 KB
  // to spread over the files.
  for (int i = 0; i < 1000; ++i) {
    r.After(0.05);
    r.recorder.FrameSent("<1/PACFS_\r");
    r.After(0.02);
    r.recorder.ChunkReceived(">1/PACFS_" + std::to_string(i) + "\r\n]");
  }
  r.recorder.FlushNow();
  const std::filesystem::path older = r.dir.path() / "line.log.1";
  ASSERT_TRUE(std::filesystem::exists(older));
  EXPECT_FALSE(std::filesystem::exists(r.dir.path() / "line.log.2"));
  EXPECT_LE(std::filesystem::file_size(r.path), LineRecorder::kSmallestLimitBytes);
  EXPECT_LE(std::filesystem::file_size(older), LineRecorder::kSmallestLimitBytes);
  // The older file must be more than nine tenths full, which shows that rotation waits until the
  // limit is near.
  EXPECT_GT(std::filesystem::file_size(older), LineRecorder::kSmallestLimitBytes * 9 / 10);
  // The newest file goes on from the older one and ends with the last reply.
  const std::string newest = ReadFile(r.path);
  // rfind with position 0 can match only at the start, so this is a "begins with" test.
  EXPECT_EQ(newest.rfind("# trv_lk70 line log continued", 0), 0u) << newest.substr(0, 80);
  EXPECT_NE(newest.find(">1/PACFS_999\\r\\n]\n"), std::string::npos);
  // Each file replays on its own.
  for (const auto& p : {r.path, older}) {
    lk70sim::ReplayScript script;
    std::string error;
    EXPECT_TRUE(script.Load(p.string(), error)) << p << ": " << error;
  }
}

TEST(LineRecorder, LinesAreWrittenInBatchesAndNeverLeftBehind) {
  RecorderRig r;
  const auto written = [&] { return std::filesystem::file_size(r.path); };
  const std::uintmax_t header = written();
  r.recorder.FrameSent("<1/PACFS_\r");
  r.After(0.05);
  r.recorder.ChunkReceived(">1/PACFS_0\r\n]");
  EXPECT_EQ(written(), header) << "a line or two wait for more";
  r.After(0.2);
  // Unlike FlushNow, Flush writes only when the lines have waited long enough; here the frame is
  // 250 ms old and the chunk 200 ms.
  r.recorder.Flush();  // the main loop's pass
  EXPECT_GT(written(), header) << "200 ms later they are in the file";
  const std::uintmax_t before = written();
  // Each line takes 18 bytes, such as "+0.000 0123456789" and its newline, so 300 make 5400, past
  // 4 KiB without any flush call.
  for (int i = 0; i < 300; ++i) r.recorder.ChunkReceived("0123456789");
  EXPECT_GT(written(), before) << "4 KiB go out at once";
  {
    // The inner block ends the recorder's life without a flush, so only its destructor can write
    // the frame.
    LineRecorder last;
    ASSERT_EQ(last.Open(r.dir.path() / "last.log", 1 << 20, r.clock), "");
    last.FrameSent("<1/ET_\r");
  }
  EXPECT_NE(ReadFile(r.dir.path() / "last.log").find("sent <1/ET_"), std::string::npos) << "the end writes the rest";
}

// Lines lost on a full disk leave a gap the file names before it goes on,
// so that a replay does not take what follows for the answer to a frame
// before the gap.
TEST(LineRecorder, AGapOnAFullDiskIsNamedWhenTheFileTakesUp) {
  RecorderRig r;
  // Whatever is still pending goes to the real file first, so the failing write holds only the
  // lines that follow.
  r.recorder.FlushNow();
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // The swap hands back the descriptor it replaces. The test keeps the real one, puts it back
  // later, and closes the /dev/full one it gets in return.
  const int file = r.recorder.File().SwapDescriptorForTest(full);
  r.recorder.FrameSent("<2/PACFS_\r");
  r.After(0.05);
  r.recorder.ChunkReceived(">2/PACFS_0000\r\n]");
  // Both lines go out in a single batch, hence "1 write was lost" and not two.
  r.recorder.FlushNow();
  EXPECT_EQ(r.recorder.File().Failure(), ENOSPC);
  close(r.recorder.File().SwapDescriptorForTest(file));
  r.After(1);
  r.recorder.FrameSent("<3/PACFS_\r");
  r.recorder.FlushNow();
  const std::string text = testing::ReadFile(r.path);
  EXPECT_NE(text.find("\n# 09:12:04.460 gap: 1 write was lost: No space left on device (ENOSPC)\n"
                      "# 09:12:04.460 sent <3/PACFS_\\r\n"),
            std::string::npos)
      << text;
  // Lost lines are not written later: the gap line stands in their place.
  EXPECT_EQ(text.find("<2/PACFS_"), std::string::npos) << text;
}

// In the console: row 30 and the system log say why the black box is not
// written, and both clear when it takes up again.
TEST(LineRecorder, TheConsoleTellsAFullDiskAndItsEnd) {
  testing::Rig rig;
  RecordingSystemLog log;
  rig.platform.systemLog = &log;
  rig.platform.lineLog = rig.dir.path() / "line.log";
  rig.StartAsIfConfigured(true, 1, 0, 0);
  Console& c = *rig.console;
  c.link.OpenLineLog();
  ASSERT_TRUE(c.link.Recorder().IsOpen());
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const int file = c.link.Recorder().File().SwapDescriptorForTest(full);
  const std::string notice = "LINE LOG NOT WRITTEN (retried): No space left on device (ENOSPC)";
  EXPECT_TRUE(rig.RunUntil([&] { return rig.screen.TextAt(30, 1, static_cast<int>(notice.size())) == notice; }, 5.0))
      << rig.screen.TextAt(30, 1, 79);
  // The failing write is retried, yet the system log gets one entry for the whole outage, and one
  // more when it ends.
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_NE(log.entries[0].line.find("TRV_LK70_LINELOG: " + rig.platform.lineLog.string() +
                                     ": writes fail: No space left on device (ENOSPC)"),
            std::string::npos)
      << log.entries[0].line;

  close(c.link.Recorder().File().SwapDescriptorForTest(file));
  EXPECT_TRUE(rig.RunUntil([&] { return rig.screen.TextAt(30, 1, 79) == std::string(79, ' '); }, 5.0))
      << rig.screen.TextAt(30, 1, 79);
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_NE(log.entries[1].line.find(": written again; "), std::string::npos) << log.entries[1].line;
  EXPECT_NE(testing::ReadFile(rig.platform.lineLog).find(" gap: "), std::string::npos);
}

TEST(LineRecorder, LimitsAndRefusals) {
  const struct {
    const char* text;
    bool ok;
    uint64_t bytes;
  } limits[] = {{"1000000", true, 1000000}, {"64M", true, 64ull << 20}, {"512k", true, 512 << 10},
                {"", false, 0},             {"12G", false, 0},          {"-1", false, 0},
                {"5 M", false, 0}};
  for (const auto& l : limits) {
    // The 7 is a marker: a refused text must leave the caller's value untouched.
    uint64_t bytes = 7;
    EXPECT_EQ(LineRecorder::ReadLimit(l.text, bytes), l.ok) << l.text;
    EXPECT_EQ(bytes, l.ok ? l.bytes : 7) << l.text;
  }
  testing::TempDir dir;
  VirtualClock clock;
  // A FIFO can be opened by name but is no regular file; Open must refuse it with a message naming
  // it, and not hang waiting for a reader.
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  LineRecorder recorder;
  const std::string refusal = recorder.Open(dir.path() / "fifo", 1 << 20, clock);
  EXPECT_NE(refusal.find("fifo"), std::string::npos) << refusal;
  EXPECT_FALSE(recorder.IsOpen());
  recorder.FrameSent("<1/ET_\r");  // no log: nothing happens
}

}  // namespace
}  // namespace trv

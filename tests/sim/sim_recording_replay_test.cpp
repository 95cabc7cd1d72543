// A console's line log replayed to a console that sends only its own polls:
// the frames it does not send are passed over, no change of an answer is
// lost on the way, silences stay silences, and the end holds the last state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_endpoint.h"
#include "model.h"
#include "recording_replay.h"

namespace lk70sim {
namespace {

// Unit A's fault status changes under a command and a terminal-mode line
// the replaying console never sends; the last frame is cut off by the end.
// Beside each frame: its line in the log.
const char kRecording[] =
    "# trv_lk70 line log opened 2027-01-02 15:51:30.000 (lk70sim --replay plays it)\n"
    "# 15:51:30.100 sent <2/PACFS_\\r\n"          // line 2
    "@<2/PACFS_ +0.040 >2/A-OK\\r\\n]\n"
    "# 15:51:30.300 sent <3/PACFS_\\r\n"          // line 4
    "@<3/PACFS_ +0.040 >3/B-OK\\r\\n]\n"
    "# 15:51:31.000 sent <2/UCF_6100.500\\r\n"    // line 6: the operator's command
    "@<2/UCF_6100.500 +0.030 >2/UCF_6100.500\\r\\n]\n"
    "# 15:51:31.200 sent <1/ET_\\r\n"             // line 8: a terminal-mode line
    "@<1/ET_ +0.030 >1/ET_SWITCH\n"
    "+0.004 \\r\\n]\n"
    "# 15:51:32.100 sent <2/PACFS_\\r\n"          // line 11
    "@<2/PACFS_ +0.040 >2/A-FLT\\r\\n]\n"
    "# 15:51:32.300 sent <2/PACFS_\\r\n"          // line 13
    "@<2/PACFS_ +0.040 >2/A-OK\\r\\n]\n"
    "# 15:51:32.500 sent <2/PACOS_\\r\n"          // line 15: unanswered
    "# 15:51:33.300 sent <3/PACFS_\\r\n"          // line 16
    "@<3/PACFS_ +0.040 >3/B-OK\\r\\n]\n"
    "# 15:51:33.500 sent <2/PACFS_\\r\n"          // line 18
    "@<2/PACFS_ +0.040 >2/A-OK\\r\\n]\n"
    "# 15:51:34.000 sent <3/PACFS_\\r\n";         // line 20: cut off by the end

TEST(SimRecordingReplay, FollowsTheRecordingPastFramesTheConsoleDoesNotSend) {
  RecordingReplay r;
  std::string error;
  ASSERT_TRUE(r.Parse(kRecording, error)) << error;
  ASSERT_EQ(r.exchanges().size(), 9u);
  EXPECT_EQ(r.exchanges()[3].chunks.size(), 2u);

  // The replaying console's polls in turn, and the log line each answer
  // answers as (its sent frame's line; 0: none). B's second poll jumps past A's fault; A's next
  // polls still get the fault and its end, in order.
  struct Step { const char* frame; int line; const char* answer; };
  const Step steps[] = {
      {"<2/PACFS_", 2, ">2/A-OK\r\n]"},
      {"<3/PACFS_", 4, ">3/B-OK\r\n]"},
      {"<3/PACFS_", 16, ">3/B-OK\r\n]"},
      {"<2/PACFS_", 11, ">2/A-FLT\r\n]"},
      {"<2/PACFS_", 13, ">2/A-OK\r\n]"},
      {"<2/PACFS_", 18, ">2/A-OK\r\n]"},
      {"<2/PACFS_", 18, ">2/A-OK\r\n]"},  // past the end: the last answer
      {"<3/PACFS_", 16, ">3/B-OK\r\n]"},  // the cut-off frame is no silence
      {"<2/PACOS_", 0, ""},               // recorded unanswered
      {"<9/PACFS_", 0, ""},               // not in the recording
  };
  int64_t now = 0;
  for (const Step& s : steps) {
    now += 500'000'000;
    int line = -1;
    std::string got;
    int64_t last = now;
    for (const RecordingReplay::Due& d : r.Answer(s.frame, now, line)) {
      EXPECT_GE(d.atNs, last);
      last = d.atNs;
      got += d.bytes;
    }
    EXPECT_EQ(line, s.line) << s.frame << " at step " << (&s - steps);
    EXPECT_EQ(got, s.answer) << s.frame << " at step " << (&s - steps);
  }
}

TEST(SimRecordingReplay, SaysWhatItCannotReplay) {
  RecordingReplay r;
  std::string error;
  ASSERT_TRUE(r.Parse(kRecording, error)) << error;
  std::string said;
  for (const std::string& limit : r.Limits()) said += limit + "\n";
  EXPECT_NE(said.find("1 recorded command is not sent"), std::string::npos) << said;
  EXPECT_NE(said.find("15:51:31.000 <2/UCF_6100.500"), std::string::npos) << said;
  EXPECT_NE(said.find("cut off"), std::string::npos) << said;
  EXPECT_EQ(said.find('\x1b'), std::string::npos);

  // A recorded line change, named with its control characters escaped.
  ASSERT_TRUE(r.Parse("# 10:00:00.000 sent <1/BR_4800\\x1B]0;X\\x07\\r\n@<1/BR_ +0.01 >1/BR_4800\\r\\n]\n", error));
  said.clear();
  for (const std::string& limit : r.Limits()) said += limit + "\n";
  EXPECT_NE(said.find("line settings changes are not replayed"), std::string::npos) << said;
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;

  // Chunks after a gap in the log belong to no frame it holds.
  ASSERT_TRUE(r.Parse("# 10:00:00.000 sent <2/PACFS_\\r\n@<2/PACFS_ +0.01 >2/A\\r\\n]\n"
                      "# 10:00:01.000 gap: 1 write was lost: No space left on device (ENOSPC)\n"
                      "+0.002 >3/B\\r\\n]\n"
                      "# 10:00:02.000 sent <3/PACFS_\\r\n@<3/PACFS_ +0.01 >3/C\\r\\n]\n",
                      error));
  int line = 0;
  std::string got;
  for (const RecordingReplay::Due& d : r.Answer("<2/PACFS_", 0, line)) got += d.bytes;
  EXPECT_EQ(got, ">2/A\r\n]");
  said.clear();
  for (const std::string& limit : r.Limits()) said += limit + "\n";
  EXPECT_NE(said.find("lost writes at 10:00:01.000"), std::string::npos) << said;

  // A script of timed chunks without sent frames is no line log.
  EXPECT_FALSE(r.Parse("0.5 ab\n@PACFS_ +0.02 cd\n", error));
}

TEST(SimRecordingReplay, TheLineCarriesTheRecordedAnswer) {
  RecordingReplay r;
  std::string error;
  ASSERT_TRUE(r.Parse(kRecording, error)) << error;
  Model m = Model::Redundant(1);
  LineEndpoint line(m);
  line.StartReplay(std::move(r));
  ASSERT_TRUE(line.Replaying());
  HeardLine heard;
  heard.speed = 9600;
  heard.parity = Parity::Even;
  // The terminal-mode line is answered too, when a console sends it.
  line.Receive("<1/ET_\r", 1'000'000'000, heard);
  std::string got;
  ScheduledByte b;
  while (line.PopDue(2'000'000'000, b)) got += static_cast<char>(b.byte);
  EXPECT_EQ(got, ">1/ET_SWITCH\r\n]");
  EXPECT_EQ(line.frames().back().outcome, "replay: answered as after line 8");
}

}  // namespace
}  // namespace lk70sim

// The forms real equipment sends that the simulator's defaults avoid: fault
// characters as a 7-bit line carries them, long lock texts, replies late to
// their time-out, junk bursts, replies split at every byte, and replay of a
// file of timed byte chunks.
#include <gtest/gtest.h>

#include <string>

#include "control.h"
#include "line_endpoint.h"
#include "model.h"
#include "replay.h"

namespace lk70sim {
namespace {

using namespace std::string_literals;

// Line settings a frame is heard at. They have to fit the simulated equipment's line, since a
// frame at another speed goes unanswered.
HeardLine At9600() {
  HeardLine h;
  h.speed = 9600;
  h.parity = Parity::Even;
  return h;
}

// Joins the parts of a reply and drops their pauses, so a split reply compares equal to one sent
// whole. No reply gives an empty string.
std::string Bytes(const Exchange& ex) {
  std::string out;
  if (ex.reply)
    for (const auto& p : ex.reply->parts) out += p.bytes;
  return out;
}

TEST(SimRealForms, FaultCharactersAsA7BitLineCarriesThem) {
  // The expected bytes contain NULs, so the literals carry the s suffix, which keeps their length.
  // Taken as a plain char pointer, the raw one would end after \x05.
  struct Case { FaultBytes style; std::string unitA; };
  const Case cases[] = {
      // RST and DL set, the rest well: position 1 carries 0x01 | 0x04.
      {FaultBytes::Raw, ">2/PACFS_\x05\x00\x00\x00\x00\r\n]"s},
      {FaultBytes::Filled, ">2/PACFS_\x0d\x08\x08\x08\x08\r\n]"s},
  };
  for (const Case& k : cases) {
    Model m = Model::Redundant(1);
    LineEndpoint line(m);
    Controller control(m, line);
    // Filled adds 0x08 to each of the five fault characters: 0x05 becomes 0x0d, a carriage return
    // inside the payload, and 0x00 becomes 0x08.
    m.faultBytes = k.style;
    ASSERT_EQ(control.Execute("fault A RST on", 0), "ok\n");
    ASSERT_EQ(control.Execute("fault A DL on", 0), "ok\n");
    EXPECT_EQ(Bytes(m.HandleFrame("<2/PACFS_", At9600())), k.unitA) << FaultBytesName(k.style);
  }
  Model m = Model::Redundant(1);
  LineEndpoint line(m);
  Controller control(m, line);
  EXPECT_EQ(control.Execute("fault-bytes filled", 0), "ok\n");
  EXPECT_EQ(m.faultBytes, FaultBytes::Filled);
  EXPECT_NE(control.Execute("fault-bytes odd", 0), "ok\n");
}

TEST(SimRealForms, LongLockTexts) {
  Model m = Model::Redundant(1);
  m.longLockTexts = true;
  EXPECT_EQ(Bytes(m.HandleFrame("<2/LM_", At9600())), ">2/LM_ENABLED\r\n]");
  // With text after the underscore, LM_ is a command. Its reply is dropped here; the next query
  // shows its effect.
  m.HandleFrame("<2/LM_LK", At9600());
  EXPECT_EQ(Bytes(m.HandleFrame("<2/LM_", At9600())), ">2/LM_LOCKED\r\n]");
}

TEST(SimRealForms, LateJunkAndSplitReplies) {
  Model m = Model::Redundant(1);
  m.Find("A")->mode = ReplyMode::Late;
  Exchange late = m.HandleFrame("<2/ET_", At9600());
  ASSERT_TRUE(late.reply);
  const std::string lateBytes = Bytes(late);
  // The whole pause stands before the first part, so the reply ends at that pause plus one
  // character time per byte. A ten-bit character lasts about 1.04 ms at 9600, which makes the 2 ms
  // of slack less than two characters.
  const int64_t endNs = late.reply->parts.front().pauseBeforeNs +
                        static_cast<int64_t>(lateBytes.size()) * CharacterNs(9600);
  EXPECT_NEAR(static_cast<double>(endNs), static_cast<double>(m.lateNs), 2e6) << "the end mark comes at the time-out";

  m.Find("A")->mode = ReplyMode::Junk;
  const std::string junk = Bytes(m.HandleFrame("<2/ET_", At9600()));
  EXPECT_EQ(junk.size(), m.junkLength + lateBytes.size());
  // A ']' among the junk would read as the end mark and close the reply before it began.
  EXPECT_EQ(junk.substr(0, m.junkLength).find(']'), std::string::npos);
  EXPECT_EQ(junk.substr(m.junkLength), lateBytes);

  m.Find("A")->mode = ReplyMode::Split;
  // With splitParts at 0, each byte becomes a part of its own.
  m.splitParts = 0;
  Exchange split = m.HandleFrame("<2/ET_", At9600());
  ASSERT_TRUE(split.reply);
  EXPECT_EQ(split.reply->parts.size(), lateBytes.size());
  EXPECT_EQ(Bytes(split), lateBytes);
}

TEST(SimRealForms, ReplayPlaysTimedChunksAsTheEquipment) {
  ReplayScript script;
  std::string error;
  // A bare time counts from the start of the replay, "@text +delay" waits for a frame holding the
  // text, and "+delay" alone follows the chunk before. The # line yields no chunk, so four lines
  // give three.
  ASSERT_TRUE(script.Parse("# a field report\n"
                           "0.5 \\x13\\x11noise\n"
                           "@PACFS_ +0.02 >2/PACFS_\\x0d\\x00\\x0a\\x00\\x0d\\r\\n]\n"
                           "+0.1 >9/XX_]\n",
                           error))
      << error;
  ASSERT_EQ(script.chunks().size(), 3u);
  EXPECT_EQ(script.chunks()[1].bytes, ">2/PACFS_\x0d\x00\x0a\x00\x0d\r\n]"s);
  // A waiting line needs its delay, and other lines must start with a time.
  EXPECT_FALSE(script.Parse("@PACFS_ >2/x\n", error));
  EXPECT_FALSE(script.Parse("soon text\n", error));

  ASSERT_TRUE(script.Parse("0.5 ab\n@PACFS_ +0.02 cd\n+0.1 e\n", error));
  Model m = Model::Redundant(1);
  LineEndpoint line(m);
  line.StartReplay(script, 0);
  // PopDue hands out each byte once, so a call returns what fell due since the last one, and the
  // times must rise.
  auto drain = [&](int64_t until) {
    std::string got;
    ScheduledByte b;
    while (line.PopDue(until, b)) got += static_cast<char>(b.byte);
    return got;
  };
  EXPECT_EQ(drain(400'000'000), "");
  EXPECT_EQ(drain(600'000'000), "ab");
  // A frame the devices would answer: under replay nothing but the file speaks.
  line.Receive("<2/PACOS_\r", 1'000'000'000, At9600());
  EXPECT_EQ(drain(3'000'000'000), "");
  // The frame comes at 3.0 s, so "cd" is due at 3.02 s and "e" about 0.1 s later. The three drains
  // fall before, between and after them.
  line.Receive("<2/PACFS_\r", 3'000'000'000, At9600());
  EXPECT_EQ(drain(3'015'000'000), "");
  EXPECT_EQ(drain(3'100'000'000), "cd");
  EXPECT_EQ(drain(3'200'000'000), "e");
  EXPECT_EQ(line.frames().back().outcome, "replay");
}

}  // namespace
}  // namespace lk70sim

namespace lk70sim {
namespace {

// The control commands that teach the forms behind the console's request
// bookkeeping: an acknowledgement held back (commands only), our frame heard
// back without its "<", text after the payload's line.
TEST(SimRealForms, AcknowledgementDelayEchoWithoutItsStartAndTextAfterThePayload) {
  Model m = Model::Redundant(1);
  LineEndpoint line(m);
  Controller control(m, line);
  ASSERT_EQ(control.Execute("ack-delay 800", 0), "ok\n");
  // ULS_B carries a value and so counts as a command, held back for 800 ms. PACOS_ below has none
  // and counts as a poll.
  const Exchange command = m.HandleFrame("<1/ULS_B", At9600());
  ASSERT_TRUE(command.reply);
  EXPECT_EQ(command.reply->parts.front().pauseBeforeNs, 800'000'000);
  const Exchange poll = m.HandleFrame("<1/PACOS_", At9600());
  ASSERT_TRUE(poll.reply);
  EXPECT_EQ(poll.reply->parts.front().pauseBeforeNs, 0) << "polls are answered at once";

  // The 1 limits the mode to one reply: the first answer has the echo in front, the second is
  // normal again.
  ASSERT_EQ(control.Execute("mode S echolost 1", 0), "ok\n");
  EXPECT_EQ(Bytes(m.HandleFrame("<1/ASR_", At9600())), "1/ASR_\r>1/ASR_1\r\n]");
  EXPECT_EQ(Bytes(m.HandleFrame("<1/ASR_", At9600())), ">1/ASR_1\r\n]");

  ASSERT_EQ(control.Execute("trailer SELF TEST OK", 0), "ok\n");
  EXPECT_EQ(Bytes(m.HandleFrame("<1/ASR_", At9600())), ">1/ASR_1\r\nSELF TEST OK\r\n]");
  ASSERT_EQ(control.Execute("trailer off", 0), "ok\n");
  EXPECT_EQ(Bytes(m.HandleFrame("<1/ASR_", At9600())), ">1/ASR_1\r\n]");
}

}  // namespace
}  // namespace lk70sim

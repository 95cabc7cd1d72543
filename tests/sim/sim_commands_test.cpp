// Commands change the simulated equipment and are acknowledged with the
// value in force; line settings change only after the acknowledgement has
// left; a device answers only its address and only under its line settings.
#include <gtest/gtest.h>

#include <functional>

#include <string>

#include "line_endpoint.h"
#include "model.h"

namespace lk70sim {
namespace {

HeardLine HeardAs(uint32_t speed, Parity parity) {
  HeardLine h;
  h.speed = speed;
  h.parity = parity;
  return h;
}

std::string ReplyText(const Exchange& ex) {
  std::string out;
  if (ex.reply) {
    for (const auto& p : ex.reply->parts) out += p.bytes;
  }
  return out;
}

// Sends one frame at 9600 EV and applies the after-effects at once, as if
// the reply had gone out.
std::string Send(Model& m, const std::string& frame, HeardLine heard = HeardAs(9600, Parity::Even)) {
  Exchange ex = m.HandleFrame(frame, heard);
  if (ex.reply && ex.reply->after) ex.reply->after(m);
  return ReplyText(ex);
}

TEST(SimCommands, AcknowledgeTheValueInForce) {
  struct Case { const char* frame; const char* ack; };
  const Case cases[] = {
      {"<2/UCF_6123.456", ">2/UCF_6123.500\r\n]"},  // nearest 0.125 MHz step
      {"<2/DCF_3700", ">2/DCF_3700.000\r\n]"},
      {"<2/UCA_12.34", ">2/UCA_12.3\r\n]"},
      {"<2/RF_WRM", ">2/RF_WRM\r\n]"},
      {"<2/SEL_2", ">2/SEL_2\r\n]"},
      {"<2/PGM_3", ">2/PGM_3\r\n]"},
      {"<2/CPGM_1", ">2/CPGM_1\r\n]"},
      {"<2/RSW_INDEP", ">2/RSW_INDEP\r\n]"},
      {"<2/LFE_ON", ">2/LFE_ON\r\n]"},
      {"<2/XFE_OFF", ">2/XFE_OFF\r\n]"},
      {"<2/RFJ_7", ">2/RFJ_7\r\n]"},
      {"<2/CLNA_", ">2/CLNA_OK\r\n]"},
      {"<1/ULS_B", ">1/ULS_B\r\n]"},
      {"<1/DLM_MAN", ">1/DLM_MAN\r\n]"},
      {"<1/", ">1/\r\n]"},  // a bare frame draws an empty answer
      {"<2/UCF_7000", ">2/UCF_?INVALID VALUE\r\n]"},
      {"<2/BR_1234", ">2/BR_?INVALID VALUE\r\n]"},
      {"<1/ASB_1", ">1/ASB_?INVALID VALUE\r\n]"},  // address of the switch unit itself
      {"<2/DLS_A", ">2/DLS_?UNKNOWN COMMAND\r\n]"},
      {"<1/ASA_12", ">1/ASA_12\r\n]"},
      {"<1/LM_LK", ">1/LM_LK\r\n]"},
  };
  Model m = Model::Redundant(1);
  for (const Case& k : cases) EXPECT_EQ(Send(m, k.frame), k.ack) << k.frame;
  Device& a = *m.Find("A");
  EXPECT_EQ(*a.unit.ucf, a.unit.preselects[1].ucf);  // pre-select 2 in force
  EXPECT_EQ(a.unit.rf, RfState::Off);  // pre-select 2 retuned the up-converter
  EXPECT_FALSE(a.unit.preselects[0].stored);
  EXPECT_TRUE(a.unit.preselects[2].stored);
  EXPECT_EQ(a.unit.lnaCalibrations, 1);
  EXPECT_EQ(m.Find("S")->sw.uplinkSwitch, 'B');
  EXPECT_EQ(m.Find("A")->address, 12);
}

TEST(SimCommands, RetuningTheUpConverterTakesRfOffAndEndsThePreselect) {
  Model m = Model::Single(3);
  Device& t = *m.Find("T");
  ASSERT_EQ(t.unit.rf, RfState::On);
  ASSERT_EQ(t.unit.selected, 1);
  Send(m, "<3/UCF_6200");
  EXPECT_EQ(t.unit.rf, RfState::Off);
  EXPECT_EQ(t.unit.selected, 0);
  Send(m, "<3/RF_ON");
  Send(m, "<3/SEL_2");  // pre-select 2 has another up-converter frequency
  EXPECT_EQ(*t.unit.ucf, t.unit.preselects[1].ucf);
  EXPECT_EQ(t.unit.rf, RfState::Off);
  EXPECT_EQ(Send(m, "<3/SEL_3"), ">3/SEL_?INVALID VALUE\r\n]");  // nothing stored there
}

TEST(SimCommands, LockedDeviceRefusesCommandsButAnswersPolls) {
  Model m = Model::Redundant(1);
  Send(m, "<2/LM_LK");
  const std::string refused = Send(m, "<2/UCF_6000");
  EXPECT_EQ(refused, ">2/UCF_LOCKED - COMMAND REFUSED\r\n]");
  // Longer than any field the console lets the operator edit.
  EXPECT_GT(refused.find('\r') - refused.find('_') - 1, 8u);
  EXPECT_EQ(*m.Find("A")->unit.ucf, 6123.5);
  EXPECT_NE(Send(m, "<2/BR_4800").find("LOCKED"), std::string::npos);
  EXPECT_EQ(m.Find("A")->line.speed, 9600u);
  EXPECT_NE(Send(m, "<2/CLNA_").find("LOCKED"), std::string::npos);
  EXPECT_EQ(Send(m, "<2/PACOS_").find("LOCKED"), std::string::npos);
  EXPECT_EQ(Send(m, "<2/LM_EN"), ">2/LM_EN\r\n]");  // unlocking stays possible
  EXPECT_EQ(Send(m, "<2/UCF_6000"), ">2/UCF_6000.000\r\n]");
}

TEST(SimCommands, AbsentOptionsAnswerWithQuestionMarkAndFive) {
  Model m = Model::Redundant(1);
  m.Find("A")->unit.options = UnitOptions{false, false, false, true, false, false, true};
  for (const char* frame : {"<2/RFJ_", "<2/RSW_", "<2/LFE_", "<2/LPE_", "<2/XFE_", "<2/CLNA_", "<2/LFE_ON"}) {
    const std::string reply = Send(m, frame);
    EXPECT_NE(reply.find('?'), std::string::npos) << frame;
    EXPECT_NE(reply.find('5'), std::string::npos) << frame;
  }
}

TEST(SimCommands, LineSettingsChangeOnlyAfterTheAcknowledgementHasGone) {
  Model m = Model::Redundant(1);
  LineEndpoint line(m);
  line.turnaroundNs = 2'000'000;
  const std::string frame = "<1/BR_4800\r";
  line.Receive(frame, 1'000'000, HeardAs(9600, Parity::Even));
  ASSERT_FALSE(line.Idle());
  std::string ack;
  ScheduledByte b{};
  int64_t last = 0;
  while (line.NextByteTime() != INT64_MAX) {
    // Until its last character is out, the acknowledgement goes at the old speed.
    EXPECT_EQ(m.Find("S")->line.speed, 9600u);
    ASSERT_TRUE(line.PopDue(line.NextByteTime(), b));
    EXPECT_EQ(b.line.speed, 9600u);
    ack += static_cast<char>(b.byte);
    last = b.atNs;
  }
  EXPECT_EQ(ack, ">1/BR_4800\r\n]");
  EXPECT_EQ(m.Find("S")->line.speed, 4800u);
  // Paced at 11 bits per character after the turn-around.
  const int64_t frameEnd = 1'000'000 + static_cast<int64_t>(frame.size() - 1) * CharacterNs(9600);
  EXPECT_EQ(last, frameEnd + 2'000'000 + static_cast<int64_t>(ack.size()) * CharacterNs(9600));

  // The next request at the old speed goes unanswered; at the new one it is answered.
  line.Receive("<1/PS_OD\r", last + 10'000'000, HeardAs(9600, Parity::Even));
  EXPECT_TRUE(line.Idle());
  EXPECT_EQ(line.frames().back().outcome, "speed mismatch");
  line.Receive("<1/PS_OD\r", last + 20'000'000, HeardAs(4800, Parity::Even));
  EXPECT_FALSE(line.Idle());
  while (line.PopDue(INT64_MAX - 1, b)) EXPECT_EQ(b.readAs, Parity::Even);
  EXPECT_EQ(m.Find("S")->line.parity, Parity::Odd);
}

TEST(SimCommands, AnswersOnlyItsAddressAndItsLineSettings) {
  Model single = Model::Single(4, Line{4800, Parity::Odd, 2});
  struct Case { const char* frame; HeardLine heard; const char* reply; const char* outcome; };
  const Case cases[] = {
      {"<4/PS_", HeardAs(4800, Parity::Odd), ">4/PS_OD\r\n]", "answered"},
      {"<5/PS_", HeardAs(4800, Parity::Odd), "", "no device"},
      {"<4/PS_", HeardAs(9600, Parity::Odd), "", "speed mismatch"},
      // A request read with parity errors draws the error answer that the
      // acquisition search reads the device's parity from.
      {"<4/PS_", HeardAs(4800, Parity::Even), ">4/PS_?OD\r\n]", "parity mismatch: error answer"},
      {"4/PS_", HeardAs(4800, Parity::Odd), "", "not a request"},
  };
  for (const Case& k : cases) {
    Exchange ex = single.HandleFrame(k.frame, k.heard);
    EXPECT_EQ(ReplyText(ex), k.reply) << k.frame;
    EXPECT_EQ(ex.outcome, k.outcome) << k.frame;
  }
  Model none = Model::Single(4, Line{4800, Parity::None, 2});
  EXPECT_EQ(ReplyText(none.HandleFrame("<4/PS_", HeardAs(4800, Parity::Even))), ">4/PS_?  NO\r\n]");
  // On a pseudo-terminal even and none look alike: both count as a match.
  HeardLine pty = HeardAs(4800, Parity::Even);
  pty.evenNoneAlike = true;
  EXPECT_EQ(ReplyText(none.HandleFrame("<4/PS_", pty)), ">4/PS_NO\r\n]");

  // In the redundant system the units are reached through the switch unit,
  // so its line settings are the ones to match.
  Model red = Model::Redundant(1, Line{9600, Parity::Even, 2});
  red.Find("A")->line = Line{300, Parity::None, 2};
  EXPECT_EQ(ReplyText(red.HandleFrame("<2/PS_", HeardAs(9600, Parity::Even))), ">2/PS_NO\r\n]");
  EXPECT_EQ(ReplyText(red.HandleFrame("<2/PS_", HeardAs(300, Parity::None))), "");
}

TEST(SimCommands, AcquisitionQueries) {
  Model m = Model::Redundant(1);
  m.Find("A")->line = Line{19200, Parity::Odd, 2};
  const std::string poll = Send(m, "<1/POLL_A");
  EXPECT_EQ(poll, ">1/POLL_A\r\nAddress = 2\r\nBaud Rate = 19200\r\nParity = OD\r\n]");
  m.Find("B")->mode = ReplyMode::Silent;
  EXPECT_NE(Send(m, "<1/POLL_B").find("Unable"), std::string::npos);
  // The switch search passes over replies holding "U": a unit's answer to
  // the switch unit's query does, the switch unit's does not.
  EXPECT_NE(Send(m, "<2/DLS_").find('U'), std::string::npos);
  EXPECT_EQ(Send(m, "<1/DLS_"), ">1/DLS_A\r\n]");
}

TEST(SimCommands, ReplyModes) {
  Model m = Model::Redundant(1);
  Device& a = *m.Find("A");
  struct Case { ReplyMode mode; std::function<void(const std::string&, const Exchange&)> check; };
  const Case cases[] = {
      {ReplyMode::Question, [](const std::string& r, const Exchange&) { EXPECT_EQ(r, ">2/PACOS_?\r\n]"); }},
      {ReplyMode::Silent, [](const std::string& r, const Exchange&) { EXPECT_EQ(r, ""); }},
      {ReplyMode::NoEnd, [](const std::string& r, const Exchange&) {
         EXPECT_EQ(r.find(']'), std::string::npos);
         EXPECT_EQ(r.substr(r.size() - 2), "\r\n");
       }},
      {ReplyMode::Overlong, [](const std::string& r, const Exchange&) {
         EXPECT_GE(r.size(), 300u);
         EXPECT_EQ(r.back(), ']');
       }},
      {ReplyMode::Garbage, [](const std::string& r, const Exchange&) {
         EXPECT_EQ(r.back(), ']');
         EXPECT_EQ(r.find(']'), r.size() - 1);
       }},
      {ReplyMode::Split, [](const std::string& r, const Exchange& ex) {
         EXPECT_FALSE(r.empty());
         ASSERT_EQ(ex.reply->parts.size(), 3u);
         EXPECT_GT(ex.reply->parts[1].pauseBeforeNs, 0);
       }},
  };
  const std::string normal = ReplyText(m.HandleFrame("<2/PACOS_", HeardAs(9600, Parity::Even)));
  for (const Case& k : cases) {
    a.mode = k.mode;
    a.modeCount = 1;
    Exchange ex = m.HandleFrame("<2/PACOS_", HeardAs(9600, Parity::Even));
    k.check(ReplyText(ex), ex);
    if (k.mode == ReplyMode::Split) {
      EXPECT_EQ(ReplyText(ex), normal);  // only cut, not changed
    }
    EXPECT_EQ(a.mode, ReplyMode::Normal) << ReplyModeName(k.mode);  // the count ran out
  }
}

}  // namespace
}  // namespace lk70sim

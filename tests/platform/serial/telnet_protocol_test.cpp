// The telnet/COM-PORT-OPTION client against a scripted server: what it
// asks for, what it answers, how it escapes, and how it takes the server's
// bytes however they are cut.
#include <gtest/gtest.h>

#include <string>

#include "platform/serial/telnet_protocol.h"

namespace trv {
namespace {

using namespace telnet;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::string Feed(TelnetProtocol& t, const std::string& bytes) {
  std::string data;
  t.Receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), data);
  return data;
}

// The server of a network serial proxy at connection: it takes every option
// this side offers and asks for.
const std::string kServerAccepts = Bytes({kIac, kDo, kOptionComPort, kIac, kDo, kOptionBinary, kIac, kWill,
                                          kOptionBinary, kIac, kDo, kOptionSuppressGoAhead, kIac, kWill,
                                          kOptionSuppressGoAhead});

TEST(TelnetProtocolTest, OffersItsOptionsAndSendsTheLineOnceComPortIsTaken) {
  TelnetProtocol t;
  ComPortLine line;
  line.baud = 4800;
  line.parity = kParityOddValue;
  t.SetLine(line);  // before the connection: kept for later
  t.Start();
  EXPECT_EQ(t.TakeOutput(), Bytes({kIac, kWill, 0, kIac, kDo, 0, kIac, kWill, 3, kIac, kDo, 3, kIac, kWill, 44}));

  EXPECT_EQ(Feed(t, kServerAccepts), "");
  EXPECT_TRUE(t.ComPortAgreed());
  EXPECT_TRUE(t.BinaryToServer());
  EXPECT_TRUE(t.BinaryFromServer());
  // No answer to an answer; the line settings, DTR and RTS follow at once.
  EXPECT_EQ(t.TakeOutput(), Bytes({kIac, kSb, 44, 1, 0x00, 0x00, 0x12, 0xC0, kIac, kSe,  // 4800
                                   kIac, kSb, 44, 2, 7, kIac, kSe,                      // 7 data bits
                                   kIac, kSb, 44, 3, 2, kIac, kSe,                      // odd
                                   kIac, kSb, 44, 4, 2, kIac, kSe,                      // 2 stop bits
                                   kIac, kSb, 44, 5, 8, kIac, kSe,                      // DTR on
                                   kIac, kSb, 44, 5, 11, kIac, kSe}));                  // RTS on

  // Later changes: only what changed goes out.
  line.baud = 19200;
  t.SetLine(line);
  EXPECT_EQ(t.TakeOutput(), Bytes({kIac, kSb, 44, 1, 0x00, 0x00, 0x4B, 0x00, kIac, kSe}));
  t.SetLine(line);
  EXPECT_EQ(t.TakeOutput(), "");
  t.SetRts(false);
  t.SetRts(false);
  EXPECT_EQ(t.TakeOutput(), Bytes({kIac, kSb, 44, 5, 12, kIac, kSe}));
  t.Purge(kPurgeReceive);
  EXPECT_EQ(t.TakeOutput(), Bytes({kIac, kSb, 44, 12, 1, kIac, kSe}));

  // A server that asks again for what it has is not answered (no loop).
  Feed(t, Bytes({kIac, kDo, 44, kIac, kWill, 0}));
  EXPECT_EQ(t.TakeOutput(), "");
}

TEST(TelnetProtocolTest, ServerWithoutComPortStillCarriesDataButTakesNoSettings) {
  TelnetProtocol t;
  t.Start();
  t.TakeOutput();
  Feed(t, Bytes({kIac, kDont, 44, kIac, kDo, 0, kIac, kWill, 0}));
  EXPECT_TRUE(t.ComPortRefused());
  EXPECT_TRUE(t.ComPortSettled());
  EXPECT_FALSE(t.ComPortAgreed());
  EXPECT_EQ(t.TakeOutput(), "");  // a refusal of a request is not answered

  ComPortLine line;
  line.baud = 1200;
  t.SetLine(line);
  t.SetRts(false);
  t.Purge(kPurgeTransmit);
  EXPECT_EQ(t.TakeOutput(), "");
  t.SendData("<1/ET_\r", 7);
  EXPECT_EQ(t.TakeOutput(), "<1/ET_\r");
  EXPECT_EQ(Feed(t, ">1/ET_X\r\n]"), ">1/ET_X\r\n]");
}

TEST(TelnetProtocolTest, RefusesWhatItDoesNotSpeak) {
  struct Case {
    const char* what;
    std::string server;
    std::string answer;
  } cases[] = {
      {"server echo", Bytes({kIac, kWill, kOptionEcho}), Bytes({kIac, kDont, kOptionEcho})},
      {"terminal type", Bytes({kIac, kDo, 24}), Bytes({kIac, kWont, 24})},
      {"server's COM-PORT side", Bytes({kIac, kWill, 44}), Bytes({kIac, kDont, 44})},
      {"already off", Bytes({kIac, kDont, kOptionEcho, kIac, kWont, kOptionEcho}), ""},
      {"binary taken back", Bytes({kIac, kWill, 0, kIac, kWont, 0}), Bytes({kIac, kDont, 0})},
  };
  for (const Case& c : cases) {
    TelnetProtocol t;
    t.Start();
    t.TakeOutput();
    EXPECT_EQ(Feed(t, c.server), "") << c.what;
    EXPECT_EQ(t.TakeOutput(), c.answer) << c.what;
  }
}

TEST(TelnetProtocolTest, EscapesIacBothWays) {
  TelnetProtocol t;
  t.Start();
  Feed(t, kServerAccepts);
  t.TakeOutput();

  t.SendData("a\xFF\xFF" "b\r", 5);
  EXPECT_EQ(t.TakeOutput(), Bytes({'a', 0xFF, 0xFF, 0xFF, 0xFF, 'b', '\r'}));
  EXPECT_EQ(Feed(t, Bytes({'>', 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, ']'})), Bytes({'>', 0xFF, 0xFF, 0xFE, ']'}));

  // An IAC inside a subnegotiation's value is doubled too.
  ComPortLine line;
  line.baud = 0x000100FF;
  t.SetLine(line);
  EXPECT_EQ(t.TakeOutput(), Bytes({kIac, kSb, 44, 1, 0x00, 0x01, 0x00, 0xFF, 0xFF, kIac, kSe}));
}

TEST(TelnetProtocolTest, WithoutBinaryCarriageReturnTravelsAsCrNul) {
  TelnetProtocol t;
  t.Start();
  Feed(t, Bytes({kIac, kDont, 0, kIac, kWont, 0}));
  t.TakeOutput();
  t.SendData("<1/\r", 4);
  EXPECT_EQ(t.TakeOutput(), Bytes({'<', '1', '/', '\r', 0}));
  EXPECT_EQ(Feed(t, Bytes({'A', '\r', 0, '\r', '\n', ']'})), "A\r\r\n]");
  // A NUL that does not follow a CR is data.
  EXPECT_EQ(Feed(t, Bytes({0, 'x'})), Bytes({0, 'x'}));
}

TEST(TelnetProtocolTest, WithBinaryAFaultStatusReplyKeepsEveryByteHoweverItIsCut) {
  // With BINARY agreed, CR followed by NUL is two data bytes: in a fault
  // status reply a fault indicator of 0x0D and a healthy one (NUL) stand
  // side by side, and collapsing them would shift every later indicator.
  const std::string reply = Bytes({'>', '1', '/', 'P', 'A', 'C', 'F', 'S', '_', 0x0D, 0x00, 0x00, 0x0D, 0x0D,
                                   0x00, 0x02, 0x00, 0x0D, 0x00, ']'});
  for (std::size_t cut = 0; cut <= reply.size(); ++cut) {
    TelnetProtocol t;
    t.Start();
    Feed(t, kServerAccepts);
    ASSERT_TRUE(t.BinaryFromServer());
    EXPECT_EQ(Feed(t, reply.substr(0, cut)) + Feed(t, reply.substr(cut)), reply) << "cut at " << cut;
  }
}

TEST(TelnetProtocolTest, TakesSequencesCutAnywhere) {
  // Data, a SET-BAUDRATE answer (with a doubled IAC in it), an option
  // answer and more data, in one byte per read and in two pieces at every
  // place.
  const std::string stream = std::string(">1/") +
                             Bytes({kIac, kSb, 44, 101, 0x00, 0x00, 0x12, 0xC0, kIac, kSe}) + "BR_" +
                             Bytes({kIac, kSb, 44, 103, 2, kIac, kSe, kIac, kIac, kIac, kWill, 1}) + "]";
  const std::string expected = std::string(">1/BR_") + Bytes({0xFF}) + "]";
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    TelnetProtocol t;
    t.Start();
    Feed(t, kServerAccepts);
    t.TakeOutput();
    std::string data = Feed(t, stream.substr(0, cut));
    data += Feed(t, stream.substr(cut));
    EXPECT_EQ(data, expected) << "cut at " << cut;
    EXPECT_EQ(t.ServerBaud(), 4800u) << "cut at " << cut;
    EXPECT_EQ(t.ServerParity(), kParityOddValue) << "cut at " << cut;
    EXPECT_EQ(t.TakeOutput(), Bytes({kIac, kDont, 1})) << "cut at " << cut;
  }
  TelnetProtocol t;
  t.Start();
  std::string data;
  for (char c : stream) data += Feed(t, std::string(1, c));
  EXPECT_EQ(data, expected);
  EXPECT_EQ(t.ServerBaud(), 4800u);
}

TEST(TelnetProtocolTest, OverlongOrCutShortSubnegotiationIsDroppedNotData) {
  TelnetProtocol t;
  t.Start();
  std::string overlong = Bytes({kIac, kSb, 44, 101});
  overlong += std::string(200, 'x');
  overlong += Bytes({kIac, kSe});
  EXPECT_EQ(Feed(t, overlong + "ok"), "ok");
  EXPECT_EQ(t.DroppedSubnegotiations(), 1);
  EXPECT_EQ(t.ServerBaud(), 0u);
  // IAC WILL inside a subnegotiation: the server gave up on it.
  t.TakeOutput();
  EXPECT_EQ(Feed(t, Bytes({kIac, kSb, 44, 101, 0, kIac, kWill, 1, '>'})), ">");
  EXPECT_EQ(t.DroppedSubnegotiations(), 2);
  EXPECT_EQ(t.TakeOutput(), Bytes({kIac, kDont, 1}));
}

TEST(TelnetProtocolTest, NewConnectionForgetsASequenceCutOffByTheOldOne) {
  TelnetProtocol t;
  t.Start();
  Feed(t, kServerAccepts);
  EXPECT_EQ(Feed(t, Bytes({'>', '1', kIac, kSb, 44, 101, 0})), ">1");
  t.Start();  // the connection went away in mid-sequence
  EXPECT_FALSE(t.ComPortAgreed());
  EXPECT_EQ(Feed(t, ">1/ET_]"), ">1/ET_]");
  EXPECT_EQ(Feed(t, Bytes({'a', kIac})), "a");
  t.Start();
  EXPECT_EQ(Feed(t, ">"), ">");  // not taken as the command after that IAC
}

}  // namespace
}  // namespace trv

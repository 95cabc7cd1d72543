// The serial service on a network serial server, against a scripted server
// on the loopback interface: open statuses, the line settings and RTS sent
// over RFC 2217, escaping on the socket, a connection lost in mid-frame and
// found again, the wire time of "transmit done", and the single wait.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/serial/network_serial.h"
#include "platform/serial/serial_line.h"
#include "platform/serial/termios_serial.h"
#include "platform/time/system_clock.h"
#include "support/line_wait.h"

namespace trv {
namespace {

using namespace telnet;
using testing::LineWait;

constexpr int64_t kMs = 1'000'000;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

const std::string kServerAccepts =
    Bytes({kIac, kDo, 44, kIac, kDo, 0, kIac, kWill, 0, kIac, kDo, 3, kIac, kWill, 3});

// A TCP server of the test's own on 127.0.0.1, one connection at a time.
struct ScriptedServer {
  ScriptedServer() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 4) != 0) return;
    socklen_t length = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~ScriptedServer() {
    Drop();
    if (listener >= 0) ::close(listener);
  }
  std::string Url(const char* scheme) const { return std::string(scheme) + "://127.0.0.1:" + std::to_string(port); }
  bool Accept(int withinMs = 3000) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, withinMs) <= 0) return false;
    conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return conn >= 0;
  }
  void Drop() {
    if (conn >= 0) ::close(conn);
    conn = -1;
  }
  bool Send(const std::string& bytes) const {
    return ::send(conn, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // What arrived: until it ends with `tail` or withinMs passed.
  std::string ReceiveUntil(const std::string& tail, int withinMs = 2000) {
    std::string got;
    SystemClock clock;
    const int64_t end = clock.MonotonicNs() + withinMs * kMs;
    while (clock.MonotonicNs() < end && !(got.size() >= tail.size() && got.ends_with(tail))) {
      pollfd p{conn, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  // What has arrived by now.
  std::string ReceiveAvailable() const {
    std::string got;
    char buffer[512];
    ssize_t n;
    while ((n = ::recv(conn, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    return got;
  }
  int listener = -1;
  int conn = -1;
  int port = 0;
};

// The service's side: pumps the wait until the line delivered `count`
// characters (or withinMs passed).
std::string Collect(SerialService& serial, LineWait& wait, Clock& clock, std::size_t count, int withinMs = 2000) {
  std::string got;
  const int64_t end = clock.MonotonicNs() + withinMs * kMs;
  while (got.size() < count && clock.MonotonicNs() < end) {
    for (int ch = serial.ReadCharacter(); ch != kNoCharacter; ch = serial.ReadCharacter())
      got.push_back(static_cast<char>(ch));
    if (got.size() < count) wait.WaitForEvent(std::min(end, clock.MonotonicNs() + 50 * kMs), -1);
  }
  return got;
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(NetworkSerialTest, OpenStatusesOfNamesAndServers) {
  SystemClock clock;
  int freePort = 0;
  {
    ScriptedServer closed;  // a port nothing listens on once it is gone
    freePort = closed.port;
  }
  struct Case {
    std::string name;
    int status;
  } cases[] = {
      {"rfc2217://127.0.0.1:" + std::to_string(freePort), kSerialConnectionRefused},
      {"socket://127.0.0.1:" + std::to_string(freePort), kSerialConnectionRefused},
      {"rfc2217://127.0.0.1", kSerialUnknownHost},
      {"rfc2217://:4000", kSerialUnknownHost},
      {"socket://127.0.0.1:0", kSerialUnknownHost},
      {"socket://127.0.0.1:65536", kSerialUnknownHost},
      {"socket://127.0.0.1:40x0", kSerialUnknownHost},
      {"rfc2217://::1:4000", kSerialUnknownHost},  // IPv6 needs brackets
  };
  for (const Case& c : cases) {
    NetworkSerial serial(clock);
    EXPECT_EQ(serial.OpenName(c.name, 0, kSerialBufferSize), c.status) << c.name;
    EXPECT_FALSE(serial.Connected()) << c.name;
  }
  NetworkSerial refused(clock);
  refused.OpenName(cases[0].name, 0, kSerialBufferSize);
  EXPECT_EQ(refused.OpenFailureReason(), cases[0].name + ": connection refused (Connection refused)");
  EXPECT_STREQ(NetworkOpenStatusReason(kSerialConnectionRefused), "connection refused");
  EXPECT_EQ(NetworkOpenStatusReason(kSerialBusy), nullptr);
}

TEST(NetworkSerialTest, ParsesTheUrlFormsOperatorsType) {
  NetworkPortName n;
  ASSERT_TRUE(ParseNetworkPortName("rfc2217://[::1]:7000?logging=debug", n));
  EXPECT_EQ(n.kind, NetworkLineKind::kRfc2217);
  EXPECT_EQ(n.host, "::1");
  EXPECT_EQ(n.port, "7000");
  ASSERT_TRUE(ParseNetworkPortName("socket://shelter-3.example:2001/", n));
  EXPECT_EQ(n.kind, NetworkLineKind::kRawTcp);
  EXPECT_EQ(n.host, "shelter-3.example");
  EXPECT_FALSE(IsNetworkPortName("/dev/ttyUSB0"));
  EXPECT_TRUE(IsNetworkPortName("socket://x"));
}

struct Rfc2217Rig {
  Rfc2217Rig() {
    serial.negotiationWaitNs = 0;  // the server here answers only when the test says so
    serial.reconnectIntervalNs = 30 * kMs;
  }
  // Opens, takes the connection and answers the opening requests; returns
  // what the service sent up to its RTS.
  std::string Connect() {
    if (serial.OpenName(server.Url("rfc2217"), 0, kSerialBufferSize) != kSerialOk) return "open failed";
    return Answer();
  }
  std::string Answer() {
    // The service connects from its own wait (the listener's backlog
    // completes the connect before the test accepts it).
    const int64_t connectBy = clock.MonotonicNs() + 3000 * kMs;
    while (!serial.Connected() && clock.MonotonicNs() < connectBy)
      wait.WaitForEvent(clock.MonotonicNs() + 100 * kMs, -1);
    if (!server.Accept()) return "no connection";
    const std::string opening = server.ReceiveUntil(Bytes({kIac, kWill, 44}));
    if (opening != Bytes({kIac, kWill, 0, kIac, kDo, 0, kIac, kWill, 3, kIac, kDo, 3, kIac, kWill, 44}))
      return "unexpected opening";
    server.Send(kServerAccepts);
    std::string settings;
    const int64_t end = clock.MonotonicNs() + 2000 * kMs;
    while (!Contains(settings, Bytes({kIac, kSb, 44, 5, 8, kIac, kSe})) && clock.MonotonicNs() < end) {
      wait.WaitForEvent(clock.MonotonicNs() + 20 * kMs, -1);
      settings += server.ReceiveAvailable();
    }
    return settings + server.ReceiveUntil(Bytes({kIac, kSe}), 200);
  }
  SystemClock clock;
  ScriptedServer server;
  NetworkSerial serial{clock};
  LineWait wait{clock, serial};
};

TEST(NetworkSerialTest, LineChangesRtsAndPurgesReachTheServer) {
  Rfc2217Rig rig;
  rig.serial.SetLine(4800, kParityOdd, 7, 2);  // before the connection: sent once agreed
  const std::string settings = rig.Connect();
  EXPECT_TRUE(Contains(settings, Bytes({kIac, kSb, 44, 1, 0, 0, 0x12, 0xC0, kIac, kSe}))) << settings;
  EXPECT_TRUE(Contains(settings, Bytes({kIac, kSb, 44, 3, kParityOddValue, kIac, kSe})));
  EXPECT_TRUE(Contains(settings, Bytes({kIac, kSb, 44, 5, 11, kIac, kSe})));  // RTS raised at open
  EXPECT_TRUE(rig.serial.Telnet().ComPortAgreed());

  // The turn-around of one frame, in the order the link does it.
  SerialService& s = rig.serial;
  s.Reception(false);
  s.EmptyReceiveBuffer();
  s.Transmission(false);
  s.EmptyTransmitBuffer();
  s.WriteBlock("<1/\xFF\r", 5);
  s.SetRts(true);  // already raised since the open: nothing to send
  s.SetRts(false);
  s.SetRts(true);  // commands go at once, the held frame only on release
  s.Transmission(true);
  s.SetParity(kParityNone);
  s.Pump();  // a change on its own goes with the next pump or wait
  const std::string frame = rig.server.ReceiveUntil(Bytes({kIac, kSb, 44, 3, kParityNoneValue, kIac, kSe}));
  EXPECT_EQ(frame, Bytes({kIac, kSb, 44, 12, kPurgeReceive, kIac, kSe, kIac, kSb, 44, 12, kPurgeTransmit, kIac, kSe,
                          kIac, kSb, 44, 5, 12, kIac, kSe, kIac, kSb, 44, 5, 11, kIac, kSe,  // RTS before the data
                          '<', '1', '/', 0xFF, 0xFF, '\r',                                    // IAC doubled
                          kIac, kSb, 44, 3, kParityNoneValue, kIac, kSe}));
  s.Reception(true);

  rig.server.Send(Bytes({'>', 0xFF, 0xFF, '1', kIac, kSb, 44, 101, 0, 0, 0x12, 0xC0, kIac, kSe, ']'}));
  EXPECT_EQ(Collect(s, rig.wait, rig.clock, 4), Bytes({'>', 0xFF, '1', ']'}));
  EXPECT_EQ(rig.serial.Telnet().ServerBaud(), 4800u);
}

TEST(NetworkSerialTest, ServerRefusingComPortStillCarriesTheLine) {
  SystemClock clock;
  ScriptedServer server;
  NetworkSerial serial(clock);
  LineWait wait(clock, serial);
  serial.negotiationWaitNs = 0;
  ASSERT_EQ(serial.OpenName(server.Url("rfc2217"), 0, kSerialBufferSize), kSerialOk);
  ASSERT_TRUE(server.Accept());
  server.ReceiveUntil(Bytes({kIac, kWill, 44}));
  server.Send(Bytes({kIac, kDont, 44, kIac, kDo, 0, kIac, kWill, 0}));
  const int64_t end = clock.MonotonicNs() + 2000 * kMs;
  while (!serial.Telnet().ComPortSettled() && clock.MonotonicNs() < end)
    wait.WaitForEvent(clock.MonotonicNs() + 20 * kMs, -1);
  ASSERT_TRUE(serial.Telnet().ComPortRefused());

  serial.SetLine(4800, kParityOdd, 7, 2);
  serial.EmptyReceiveBuffer();
  serial.SetRts(false);
  serial.WriteBlock("<1/ET_\r", 7);
  // Only the frame: no settings, purges or RTS for a server that refused them.
  EXPECT_EQ(server.ReceiveUntil("\r"), "<1/ET_\r");
  server.Send(">1/ET_316]");
  EXPECT_EQ(Collect(serial, wait, clock, 10), ">1/ET_316]");
}

TEST(NetworkSerialTest, ConnectionLostInMidFrameIsFoundAgainWithTheSettings) {
  Rfc2217Rig rig;
  rig.serial.SetLine(2400, kParityEven, 7, 2);
  rig.Connect();
  ASSERT_TRUE(rig.serial.Connected());

  // Half a reply, the start of a command, and the server is gone.
  rig.server.Send(">1/ET_SW" + Bytes({kIac}));
  EXPECT_EQ(Collect(rig.serial, rig.wait, rig.clock, 8), ">1/ET_SW");
  rig.server.Drop();
  const int64_t end = rig.clock.MonotonicNs() + 2000 * kMs;
  while (rig.serial.Connected() && rig.clock.MonotonicNs() < end)
    rig.wait.WaitForEvent(rig.clock.MonotonicNs() + 50 * kMs, -1);
  EXPECT_FALSE(rig.serial.Connected());
  // Meanwhile writes go nowhere and "transmit done" does not hang.
  rig.serial.WriteBlock("<1/ET_\r", 7);
  EXPECT_TRUE(rig.serial.TransmitDone());

  // The next attempt comes by itself in the wait; the settings go again.
  const std::string settings = rig.Answer();
  EXPECT_TRUE(Contains(settings, Bytes({kIac, kSb, 44, 1, 0, 0, 0x09, 0x60, kIac, kSe}))) << settings;
  EXPECT_TRUE(rig.serial.Connected());
  EXPECT_EQ(rig.serial.Reconnections(), 1);
  // The cut-off command does not swallow the first byte of the new stream.
  rig.server.Send(">1/ET_316]");
  EXPECT_EQ(Collect(rig.serial, rig.wait, rig.clock, 10), ">1/ET_316]");
}

TEST(NetworkSerialTest, AfterAReconnectionNoFrameGoesOutBeforeTheServerConfirmsTheSettings) {
  Rfc2217Rig rig;
  rig.serial.SetLine(19200, kParityEven, 7, 2);
  rig.Connect();
  ASSERT_TRUE(rig.serial.Connected());
  rig.serial.negotiationWaitNs = 5000 * kMs;  // far longer than the test
  rig.server.Drop();
  const int64_t end = rig.clock.MonotonicNs() + 2000 * kMs;
  while (rig.serial.Connected() && rig.clock.MonotonicNs() < end)
    rig.wait.WaitForEvent(rig.clock.MonotonicNs() + 50 * kMs, -1);
  ASSERT_FALSE(rig.serial.Connected());

  // Connected again and the settings sent, but the server's port still runs
  // at its own: a frame now would go out at those.
  const std::string settings = rig.Answer();
  ASSERT_TRUE(Contains(settings, Bytes({kIac, kSb, 44, 1, 0, 0, 0x4B, 0x00, kIac, kSe}))) << settings;
  ASSERT_TRUE(rig.serial.Connected());
  EXPECT_EQ(rig.serial.Reconnections(), 0);  // the console would poll at once
  rig.serial.WriteBlock("<1/ET_\r", 7);
  EXPECT_TRUE(rig.serial.TransmitDone());
  EXPECT_EQ(rig.server.ReceiveUntil("\r", 200), "");

  // Answers to three of the four settings are not enough.
  rig.server.Send(Bytes({kIac, kSb, 44, 101, 0, 0, 0x4B, 0x00, kIac, kSe, kIac, kSb, 44, 102, 7, kIac, kSe,
                         kIac, kSb, 44, 103, kParityEvenValue, kIac, kSe}));
  Collect(rig.serial, rig.wait, rig.clock, 1, 100);
  EXPECT_FALSE(rig.serial.Telnet().LineConfirmed());
  rig.serial.WriteBlock("<1/ET_\r", 7);
  EXPECT_EQ(rig.server.ReceiveUntil("\r", 200), "");

  rig.server.Send(Bytes({kIac, kSb, 44, 104, 2, kIac, kSe}));
  const int64_t confirmBy = rig.clock.MonotonicNs() + 2000 * kMs;
  while (!rig.serial.Telnet().LineConfirmed() && rig.clock.MonotonicNs() < confirmBy)
    rig.wait.WaitForEvent(rig.clock.MonotonicNs() + 20 * kMs, -1);
  EXPECT_EQ(rig.serial.Reconnections(), 1);
  rig.serial.WriteBlock("<1/ET_\r", 7);
  EXPECT_EQ(rig.server.ReceiveUntil("\r"), "<1/ET_\r");
}

// A listener with room for one connection that it does not accept: once
// Fill() has taken that room, a further connect stays unanswered, as to a
// dead host.
struct DeafServer {
  DeafServer() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 0) != 0)
      return;
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~DeafServer() {
    for (int c : fillers) ::close(c);
    if (conn >= 0) ::close(conn);
    ::close(listener);
  }
  std::string Url() const { return "socket://127.0.0.1:" + std::to_string(port); }
  // Connects until one is left waiting; false if none is.
  bool Fill() {
    for (int i = 0; i < 8; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      fillers.push_back(c);
      if (::connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
      pollfd p{c, POLLOUT, 0};
      if (::poll(&p, 1, 200) == 0) return true;
    }
    return false;
  }
  sockaddr_in address{};
  int listener = -1;
  int port = 0;
  int conn = -1;
  std::vector<int> fillers;
};

TEST(NetworkSerialTest, HostThatDoesNotAnswerTimesOutAndNeverHoldsTheWait) {
  SystemClock clock;
  {
    DeafServer deaf;
    if (!deaf.Fill()) GTEST_SKIP() << "this kernel answered every connect";
    NetworkSerial serial(clock);
    serial.connectTimeoutNs = 300 * kMs;
    const int64_t start = clock.MonotonicNs();
    EXPECT_EQ(serial.OpenName(deaf.Url(), 0, kSerialBufferSize), kSerialNoRoute);
    EXPECT_LT(clock.MonotonicNs() - start, 3000 * kMs);
  }

  // Connected first; then the connection is lost and the server answers no
  // more.
  DeafServer deaf;
  NetworkSerial serial(clock);
  LineWait wait(clock, serial);
  serial.reconnectIntervalNs = 20 * kMs;
  // Longer than any wait may take: a connect that blocked would show.
  serial.connectTimeoutNs = 600 * kMs;
  ASSERT_EQ(serial.OpenName(deaf.Url(), 0, kSerialBufferSize), kSerialOk);
  deaf.conn = ::accept4(deaf.listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(deaf.conn, 0);
  if (!deaf.Fill()) GTEST_SKIP() << "this kernel answered every connect";
  ::close(deaf.conn);
  deaf.conn = -1;

  // Each wait ends on time while connects are tried and given up on.
  int64_t longest = 0;
  bool lost = false;
  const int64_t end = clock.MonotonicNs() + 1500 * kMs;
  while (clock.MonotonicNs() < end) {
    const int64_t before = clock.MonotonicNs();
    wait.WaitForEvent(before + 50 * kMs, -1);
    longest = std::max(longest, clock.MonotonicNs() - before);
    if (lost) {
      EXPECT_FALSE(serial.Connected());  // the server takes no connection any more
    }
    lost = lost || !serial.Connected();
  }
  EXPECT_TRUE(lost);
  EXPECT_LT(longest, 400 * kMs);
  EXPECT_EQ(serial.Reconnections(), 0);
}

TEST(NetworkSerialTest, RawSocketCarriesBytesAsTheyAre) {
  SystemClock clock;
  ScriptedServer server;
  NetworkSerial serial(clock);
  LineWait wait(clock, serial);
  ASSERT_EQ(serial.OpenName(server.Url("socket"), 0, kSerialBufferSize), kSerialOk);
  ASSERT_TRUE(server.Accept());
  serial.SetLine(9600, kParityOdd, 7, 2);
  serial.EmptyReceiveBuffer();
  serial.SetRts(true);
  serial.WriteBlock("<1/\xFF\r", 5);
  EXPECT_EQ(server.ReceiveUntil("\r"), "<1/\xFF\r");  // no negotiation, no escaping
  server.Send(Bytes({'>', 0xFF, 0xFF, ']'}));
  EXPECT_EQ(Collect(serial, wait, clock, 4), Bytes({'>', 0xFF, 0xFF, ']'}));
}

TEST(NetworkSerialTest, WhatArrivesWhileReceptionIsOffIsDroppedAsOnTheLocalPort) {
  SystemClock clock;
  ScriptedServer server;
  NetworkSerial serial(clock);
  LineWait wait(clock, serial);
  ASSERT_EQ(serial.OpenName(server.Url("socket"), 0, kSerialBufferSize), kSerialOk);
  ASSERT_TRUE(server.Accept());
  serial.Reception(false);
  // Heard while off, and still unread in the socket when reception comes
  // back on: it belongs to the time it arrived in, not to the next reply.
  ASSERT_TRUE(server.Send("heard while off"));
  usleep(50'000);
  serial.Reception(true);
  ASSERT_TRUE(server.Send(">1/ET_316]"));
  EXPECT_EQ(Collect(serial, wait, clock, 10), ">1/ET_316]");
}

TEST(NetworkSerialTest, TransmitDoneWaitsForTheFarLineWithoutSpinning) {
  SystemClock clock;
  ScriptedServer server;
  NetworkSerial serial(clock);
  LineWait wait(clock, serial);
  ASSERT_EQ(serial.OpenName(server.Url("socket"), 0, kSerialBufferSize), kSerialOk);
  ASSERT_TRUE(server.Accept());
  serial.SetLine(300, kParityNone, 8, 2);  // 11 bits: 36.7 ms a character
  const int64_t start = clock.MonotonicNs();
  serial.WriteBlock("<12/PACOS_\r", 11);
  int waits = 0;
  while (!serial.TransmitDone() && clock.MonotonicNs() - start < 5000 * kMs) {
    wait.WaitForEvent(clock.MonotonicNs() + 1000 * kMs, -1);
    ++waits;
  }
  const int64_t took = clock.MonotonicNs() - start;
  EXPECT_GE(took, 11 * 11 * 1'000'000'000LL / 300 - kMs);
  EXPECT_LT(took, 3000 * kMs);
  EXPECT_LE(waits, 4);  // the wait ends when the wire time is over, not before
}

struct PipeSource : WaitSource {
  PipeSource() {
    if (::pipe(ends) != 0) ends[0] = ends[1] = -1;
  }
  ~PipeSource() override {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  void AddToWait(std::vector<pollfd>& fds, int64_t&) override { fds.push_back(pollfd{ends[0], POLLIN, 0}); }
  void Serve(const pollfd* fds, std::size_t count) override {
    if (count == 1 && (fds[0].revents & POLLIN)) ++readable;
  }
  int ends[2] = {-1, -1};
  int readable = 0;
};

// Sets an environment variable for one test and puts it back after.
struct ScopedEnv {
  ScopedEnv(const char* name, const std::string& value) : name(name) {
    const char* was = std::getenv(name);
    hadValue = was != nullptr;
    if (hadValue) saved = was;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (hadValue) {
      setenv(name, saved.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  const char* name;
  bool hadValue = false;
  std::string saved;
};

TEST(NetworkSerialTest, ChosenByNameAndOtherDescriptorsStillJoinTheWait) {
  SystemClock clock;
  ScriptedServer server;
  SerialLine line(clock);
  LineWait wait(clock, line);
  PipeSource source;
  wait.wait.AddWaitSource(&source);
  // Registered before the open, on the line there was then: the chosen
  // line hears with it.
  int heard = 0;
  line.RegisterReceiveCallback([&heard](int, int) {
    ++heard;
    return 0;
  });
  {
    ScopedEnv com2("TRV_LK70_COM2", server.Url("socket"));
    ASSERT_EQ(line.Open(1, kSerialBufferSize, kSerialBufferSize), kSerialOk);
  }
  EXPECT_EQ(line.Kind().scheme, "socket");
  EXPECT_NE(dynamic_cast<NetworkSerial*>(&line.Active()), nullptr);
  ASSERT_TRUE(server.Accept());

  ASSERT_EQ(::write(source.ends[1], "x", 1), 1);
  const int64_t start = clock.MonotonicNs();
  wait.WaitForEvent(start + 5000 * kMs, -1);
  EXPECT_LT(clock.MonotonicNs() - start, 2000 * kMs);
  EXPECT_EQ(source.readable, 1);

  // The server's bytes end the same wait.
  char drained;
  ASSERT_EQ(::read(source.ends[0], &drained, 1), 1);
  server.Send(">");
  EXPECT_EQ(Collect(line, wait, clock, 1), ">");
  EXPECT_EQ(heard, 1);

  // A connection found again is told to the console as the local line's is.
  dynamic_cast<NetworkSerial&>(line.Active()).reconnectIntervalNs = 20 * kMs;
  server.Drop();
  const int64_t end = clock.MonotonicNs() + 3000 * kMs;
  while (line.Reconnections() == 0 && clock.MonotonicNs() < end)
    wait.WaitForEvent(clock.MonotonicNs() + 50 * kMs, -1);
  EXPECT_EQ(line.Reconnections(), 1);

  // A device path on the next open: the local line again.
  ScopedEnv com2("TRV_LK70_COM2", "/dev/null");
  EXPECT_EQ(line.Open(1, kSerialBufferSize, kSerialBufferSize), kSerialNotATerminal);
  EXPECT_EQ(line.Kind().scheme, "");
  EXPECT_NE(dynamic_cast<TermiosSerial*>(&line.Active()), nullptr);
}

}  // namespace
}  // namespace trv

namespace trv {
namespace {

// A server that takes the connection, says why it will not serve it and
// closes (ser2net with its one client already there): the open fails with
// the server's own words, not as if nothing listened there.
TEST(NetworkSerialTest, RefusedConnectionPassesOnTheServersText) {
  for (const char* scheme : {"rfc2217", "socket"}) {
    ScriptedServer server;
    std::thread refuser([&] {
      if (!server.Accept()) return;
      server.Send("Port already in use\r\n");
      server.Drop();
    });
    SystemClock clock;
    NetworkSerial serial(clock);
    LineWait wait(clock, serial);
    const int status = serial.OpenName(server.Url(scheme), 0, 256);
    refuser.join();
    EXPECT_EQ(status, kSerialConnectionRefused) << scheme;
    EXPECT_NE(serial.OpenFailureReason().find("\"Port already in use\""), std::string::npos)
        << scheme << ": " << serial.OpenFailureReason();
  }
}

// The server confirms other settings than were asked (its port cannot hold
// them): what differs is told, in the server's terms and ours.
TEST(NetworkSerialTest, ConfirmationThatDiffersFromTheRequestIsTold) {
  Rfc2217Rig rig;
  rig.serial.SetLine(4800, kParityOdd, 7, 2);
  rig.Connect();
  EXPECT_EQ(rig.serial.LineMismatch(), "");
  rig.server.Send(Bytes({kIac, kSb, 44, 101, 0, 0, 0x12, 0xC0, kIac, kSe}));  // 4800, as asked
  rig.server.Send(Bytes({kIac, kSb, 44, 102, 7, kIac, kSe}));
  rig.server.Send(Bytes({kIac, kSb, 44, 103, kParityNoneValue, kIac, kSe}));  // NONE, asked ODD
  rig.server.Send(Bytes({kIac, kSb, 44, 104, 2, kIac, kSe}));
  const int64_t end = rig.clock.MonotonicNs() + 2000 * kMs;
  while (rig.serial.LineMismatch().empty() && rig.clock.MonotonicNs() < end) {
    rig.wait.WaitForEvent(rig.clock.MonotonicNs() + 20 * kMs, -1);
    rig.serial.Pump();
  }
  EXPECT_EQ(rig.serial.LineMismatch(), "PARITY NONE, asked ODD");
  // Asked again and confirmed as asked: nothing to tell any more.
  rig.serial.SetParity(kParityEven);
  rig.serial.Pump();
  rig.server.Send(Bytes({kIac, kSb, 44, 103, kParityEvenValue, kIac, kSe}));
  const int64_t again = rig.clock.MonotonicNs() + 2000 * kMs;
  while (!rig.serial.LineMismatch().empty() && rig.clock.MonotonicNs() < again) {
    rig.wait.WaitForEvent(rig.clock.MonotonicNs() + 20 * kMs, -1);
    rig.serial.Pump();
  }
  EXPECT_EQ(rig.serial.LineMismatch(), "");
}

}  // namespace
}  // namespace trv

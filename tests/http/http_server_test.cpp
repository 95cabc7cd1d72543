// The server on loopback with libmicrohttpd behind it: the event stream
// carries the whole screen and then only the changed cells; a reader that
// stops reading is dropped; connections beyond the limit and headers
// beyond the size are refused; every reply carries its headers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "faultlog/fault_history.h"
#include "http/http_server.h"
#include "support/free_port.h"
#include "support/files.h"
#include "support/rig.h"

namespace trv::testing {
namespace {

using namespace std::chrono_literals;

// Runs a real server on a free port, with the test in the role of the station: it draws on screen
// and calls Publish to pass the result on through the board. The constructor publishes once before
// the server starts, so the first request already finds a snapshot.
struct ServerRig {
  std::shared_ptr<SnapshotBoard> board = std::make_shared<SnapshotBoard>();
  std::unique_ptr<HttpServer> server;
  int port = FreePort();
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();

  explicit ServerRig(HttpLimits limits = HttpLimits{}, const HttpSite& site = HttpSite{}) {
    Publish();
    HttpAddress address;
    std::string problem;
    EXPECT_TRUE(ReadHttpAddress(std::to_string(port), address, problem)) << problem;
    server = StartHttpServer(address, site, board, limits, problem);
    EXPECT_TRUE(server) << problem;
  }
  // Publishes the screen as it is now (a copy, as the station does).
  void Publish() {
    auto s = std::make_shared<StationSnapshot>();
    // The server reads snapshots on its own threads, so a test must be free to draw on its screen
    // without changing one already handed over.
    s->screen = std::make_shared<const Screen>(*screen);
    board->Publish(s);
  }
  // The caller owns the descriptor and has to close it. A receiveBuffer of 0 keeps the system's
  // default size.
  int Connect(int receiveBuffer = 0) const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Set before connect, because the size influences the TCP window agreed when the connection is
    // opened.
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    return fd;
  }
};

// MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would otherwise
// end the whole test program. A failed ASSERT leaves only this function, so the calling test runs
// on.
void Send(int fd, const std::string& text) { ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size())); }

// Reads until `until` appears after `from`, the peer closes, or the time
// is up.
std::string ReadUntil(int fd, const std::string& until, std::chrono::milliseconds limit, std::size_t from = 0,
                      std::string got = "") {
  // The end is fixed once, so a peer that sends a little at a time cannot stretch the wait.
  const auto end = std::chrono::steady_clock::now() + limit;
  // The search covers all the text gathered so far, so a mark split between two reads is still
  // found. On a close or time-out the partial text is returned, and the caller has to check it.
  while (got.find(until, from) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left <= 0ms) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[65536];
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Data that arrives is thrown away, and only an end of stream or an error counts as closed.
// Polling in steps of 100 ms can overrun the limit by about one step.
bool ClosedWithin(int fd, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[65536];
      if (recv(fd, buffer, sizeof(buffer), 0) <= 0) return true;
    }
  }
  return false;
}

TEST(HttpServer, EventStreamSendsTheScreenThenOnlyChangedCells) {
  ServerRig s;
  const int fd = s.Connect();
  Send(fd, "GET /screen/events HTTP/1.1\r\nHost: x\r\n\r\n");
  std::string got = ReadUntil(fd, "event: screen", 3s);
  // The first read may stop in the middle of the event. This one continues from the same text up
  // to the blank line that ends the event.
  got = ReadUntil(fd, "\n\n", 3s, got.find("event: screen"), got);
  ASSERT_NE(got.find("Content-Type: text/event-stream"), std::string::npos) << got.substr(0, 400);
  ASSERT_NE(got.find("X-Content-Type-Options: nosniff"), std::string::npos);
  ASSERT_NE(got.find("[30,80,"), std::string::npos);  // the whole screen at first

  // Text before this mark belongs to the first, whole screen. Only what comes after it is examined
  // as the update.
  const std::size_t mark = got.size();
  s.screen->SetTextColour(14);
  s.screen->SetTextPosition(5, 7);
  s.screen->OutText("Z");
  const auto published = std::chrono::steady_clock::now();
  s.Publish();
  // The wait is longer than the 500 ms allowed below, so a late update fails on its time and not
  // on missing text.
  got = ReadUntil(fd, "]]}\n\n", 2s, mark, got);
  const auto took = std::chrono::steady_clock::now() - published;
  const std::string update = got.substr(mark);
  // Row 5, column 7, character code 90 for "Z" and colour 14. The closing brackets directly after
  // the cell show that no other cell was sent.
  EXPECT_NE(update.find("\"cells\":[[5,7,90,14,\"0\"]]"), std::string::npos) << update;
  EXPECT_LT(took, 500ms);
  close(fd);
}

TEST(HttpServer, AReaderThatStopsReadingIsDropped) {
  HttpLimits limits;
  limits.eventsKept = 4;
  limits.timeoutSeconds = 3;
  ServerRig s(limits);
  // A small receive buffer fills soon, so the server meets a blocked connection early instead of
  // the system absorbing the updates.
  const int fd = s.Connect(4096);
  Send(fd, "GET /screen/events HTTP/1.1\r\nHost: x\r\n\r\n");
  // Waits up to 1 s for the reader to be counted. Without this, the loop below could see zero
  // readers and end at once, and the last check would pass with nobody ever dropped.
  ASSERT_TRUE([&] {
    for (int k = 0; k < 50 && s.server->EventReaders() == 0; ++k) std::this_thread::sleep_for(20ms);
    return s.server->EventReaders() == 1;
  }());
  // Whole screens changed again and again while the reader takes nothing.
  for (int k = 0; k < 40 && s.server->EventReaders() > 0; ++k) {
    // Adding k shifts every pixel to the next of 16 colours, so no part of the screen stays the
    // same from one round to the next and each update is large.
    for (int y = 0; y < kScreenPixelHeight; ++y)
      for (int x = 0; x < kScreenPixelWidth; ++x) s.screen->SetPixel(x, y, (x + y + k) & 15);
    s.Publish();
    std::this_thread::sleep_for(100ms);
  }
  // The drop may come after the last publication, so up to about 10 s more are allowed for it.
  EXPECT_TRUE([&] {
    for (int k = 0; k < 100 && s.server->EventReaders() > 0; ++k) std::this_thread::sleep_for(100ms);
    return s.server->EventReaders() == 0;
  }());
  close(fd);
}

TEST(HttpServer, LimitsOnConnectionsIdleClientsAndHeaders) {
  HttpLimits limits;
  limits.connections = 4;
  limits.timeoutSeconds = 2;
  ServerRig s(limits);
  int idle[4];
  for (int& fd : idle) fd = s.Connect();
  // Gives the server time to accept all four, so that the next connection is surely the one too
  // many.
  std::this_thread::sleep_for(200ms);
  // One more waits unserved while the places are taken.
  const int over = s.Connect();
  // The system completes the connection and holds the request while the server has not accepted
  // it, so both calls succeed although nobody answers yet.
  Send(over, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  // This wait ends about 1.2 s after the idle clients connected, before their 2 s time-out can
  // free a place.
  EXPECT_EQ(ReadUntil(over, "\r\n", 1s), "") << "a connection beyond the limit is served";
  // Idle clients are closed after the time-out, which frees the places.
  for (int fd : idle) {
    EXPECT_TRUE(ClosedWithin(fd, 4s));
    close(fd);
  }
  // The request sent earlier is still waiting in the socket and is answered now without being sent
  // again.
  EXPECT_EQ(ReadUntil(over, "\r\n", 2s).substr(0, 12), "HTTP/1.1 200");
  close(over);
  const int fd = s.Connect();
  Send(fd, "GET /metrics HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n");
  const std::string reply = ReadUntil(fd, "\r\n", 2s);
  EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 431") << reply.substr(0, 200);
  close(fd);
}

TEST(HttpServer, ScreenReadersLeavePlacesForScrapes) {
  HttpLimits limits;
  limits.connections = 4;
  limits.eventReaders = 2;
  ServerRig s(limits);
  int readers[3];
  std::string replies[3];
  // Each reply is read before the next connection is made, which fixes the order: the third reader
  // is the one over the limit of two. It is refused at once with 503, where a connection over the
  // general limit would wait.
  for (int k = 0; k < 3; ++k) {
    readers[k] = s.Connect();
    Send(readers[k], "GET /screen/events HTTP/1.1\r\nHost: x\r\n\r\n");
    replies[k] = ReadUntil(readers[k], "\r\n", 2s);
  }
  EXPECT_EQ(replies[0].substr(0, 12), "HTTP/1.1 200");
  EXPECT_EQ(replies[1].substr(0, 12), "HTTP/1.1 200");
  EXPECT_EQ(replies[2].substr(0, 12), "HTTP/1.1 503") << replies[2];
  // The two accepted streams are still open here, so the scrape has to find a place beside them.
  const int scrape = s.Connect();
  Send(scrape, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(ReadUntil(scrape, "\r\n", 2s).substr(0, 12), "HTTP/1.1 200");
  close(scrape);
  for (int fd : readers) close(fd);
}

TEST(HttpServer, ALongFaultHistoryArrivesWhole) {
  TempDir dir;
  // The seconds run from 10 to 59 over and over, which keeps two digits in every time.
  std::string file;
  for (int k = 0; k < 4000; ++k)
    file += "03/05/96\t14:07:" + std::to_string(10 + k % 50) + "\tUnit B\tHPA:  High Power Amplifier fault\r\n";
  WriteFile(dir.path() / "trv_lk.flt", file);
  HttpSite site;
  site.dataDir = dir.path();
  ServerRig s(HttpLimits{}, site);
  FaultHistoryRequest request;
  request.folder = dir.path();
  request.format = FaultHistoryFormat::kCsv;
  const std::string expected = PrintFaultHistory(request).out;
  // Makes sure the history is longer than 128 KiB, so that the test really covers a long reply.
  ASSERT_GT(expected.size(), 128u * 1024);
  const int fd = s.Connect();
  // HTTP/1.0: the body as it is, ended by the close (1.1 would chunk it).
  Send(fd, "GET /api/v1/faults?format=csv HTTP/1.0\r\nHost: x\r\n\r\n");
  // The word "never" does not occur in the reply, so reading goes on until the server closes or 5
  // s have passed.
  const std::string reply = ReadUntil(fd, "never", 5s);
  close(fd);
  const std::size_t body = reply.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  // The minor version is left open, since a server may answer an HTTP/1.0 request with HTTP/1.1 in
  // its status line.
  EXPECT_EQ(reply.rfind("HTTP/1.", 0), 0u);
  EXPECT_NE(reply.find(" 200 "), std::string::npos) << reply.substr(0, body);
  // The 4 skips the blank line that ends the headers. What follows must match the printed history
  // byte for byte.
  EXPECT_EQ(reply.substr(body + 4), expected);
}

TEST(HttpServer, EveryReplyCarriesItsHeadersAndHeadHasNoBody) {
  ServerRig s;
  // A success, an unknown path, a refused method and a HEAD request, so the common headers are
  // checked on refusals too.
  for (const char* request : {"GET /metrics HTTP/1.1", "GET /nothing HTTP/1.1", "POST /metrics HTTP/1.1",
                              "HEAD /api/v1/status HTTP/1.1"}) {
    const int fd = s.Connect();
    // Asking for the close lets the HEAD case below wait for the end of the connection instead of
    // for the idle time-out.
    Send(fd, std::string(request) + "\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string reply = ReadUntil(fd, "\r\n\r\n", 2s);
    for (const char* header : {"X-Content-Type-Options: nosniff", "Cache-Control: ", "Content-Type: ",
                               "Content-Security-Policy: default-src 'none'"})
      EXPECT_NE(reply.find(header), std::string::npos) << request << " lacks " << header << "\n" << reply;
    if (std::string(request).starts_with("HEAD")) {
      EXPECT_TRUE(ClosedWithin(fd, 2s));
      const std::string all = ReadUntil(fd, "never", 200ms, 0, reply);
      EXPECT_EQ(all.size(), all.find("\r\n\r\n") + 4) << "HEAD sent a body";
    }
    close(fd);
  }
}

}  // namespace
}  // namespace trv::testing

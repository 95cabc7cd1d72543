// Fuzz target: arbitrary bytes sent as a request to the console's HTTP
// server on loopback (libmicrohttpd's parsing, then the console's paths,
// query strings and headers). The server must answer or close, never end;
// what it answers as the console carries the common headers; nothing but
// GET and HEAD is ever answered 200 (the server is read-only).
//
// The server runs for the whole fuzzing run with a snapshot of a drawn
// screen and a folder with a small fault log, as a console's would.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "http/http_server.h"

namespace {

using namespace trv;

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Server {
  std::shared_ptr<SnapshotBoard> board = std::make_shared<SnapshotBoard>();
  std::unique_ptr<HttpServer> server;
  int port = 0;

  Server() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "trv_http_fuzz";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "trv_lk.flt", std::ios::binary)
        << "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n"
           "03/06/96\t08:00:00\tQBX\tXVA:  Supply A fault\r\n";
    auto screen = std::make_shared<Screen>();
    screen->SetTextPosition(1, 20);
    screen->OutText("REDUNDANT CONFIGURATION - STATUS SCREEN");
    screen->Rectangle(false, 0, 40, 639, 400);
    auto snapshot = std::make_shared<StationSnapshot>();
    snapshot->screen = screen;
    board->Publish(snapshot);
    HttpSite site;
    site.dataDir = folder;
    site.version = "fuzz";
    for (int attempt = 0; attempt < 20 && !server; ++attempt) {
      port = 20000 + (getpid() * 7 + attempt * 131) % 40000;
      HttpAddress address;
      std::string problem;
      Check(ReadHttpAddress(std::to_string(port), address, problem));
      HttpLimits limits;
      limits.timeoutSeconds = 2;
      server = StartHttpServer(address, site, board, limits, problem);
    }
    Check(server != nullptr);
  }
};

// Sends the request, then reads up to the end of the reply's headers (an
// event stream's body never ends), the close, or a time: a request that is
// not complete is never answered (the server waits for the rest until its
// time-out), and on loopback an answer begins within milliseconds.
std::string Exchange(int port, const uint8_t* data, size_t size) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Check(fd >= 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Check(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0);
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server closed early (a request it refused)
    sent += static_cast<std::size_t>(n);
  }
  shutdown(fd, SHUT_WR);
  std::string reply;
  for (int waited = 0; reply.find("\r\n\r\n") == std::string::npos && waited < (reply.empty() ? 150 : 1000);) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) {
      waited += 50;
      continue;
    }
    char buffer[8192];
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return reply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Server* server = new Server;  // lives for the run
  const std::string reply = Exchange(server->port, data, size);
  if (reply.empty()) return 0;  // closed without an answer: allowed
  Check(reply.size() >= 12 && reply.compare(0, 7, "HTTP/1.") == 0);
  const int status = std::atoi(reply.c_str() + 9);
  Check(status >= 100 && status < 600);
  const std::string head = reply.substr(0, reply.find("\r\n\r\n"));
  // The console's own answers carry its headers (libmicrohttpd's errors,
  // such as 400 for a malformed request, carry only its own).
  if (head.find("Content-Security-Policy:") != std::string::npos) {
    Check(head.find("X-Content-Type-Options: nosniff") != std::string::npos);
    Check(head.find("Cache-Control: ") != std::string::npos);
    Check(head.find("Content-Type: ") != std::string::npos);
  }
  if (status == 200) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    Check(request.compare(0, 4, "GET ") == 0 || request.compare(0, 5, "HEAD ") == 0);
  }
  return 0;
}

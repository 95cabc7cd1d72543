// The HTTP server: libmicrohttpd on a thread of its own, and a feed thread
// that turns each new screen copy into the changed cells the live page
// receives as Server-Sent Events. Both read only the snapshots the console
// leaves on the board; the console's thread never waits for them.
#pragma once

#include <memory>
#include <string>

#include "http/http_address.h"
#include "http/http_routes.h"
#include "station/snapshot_board.h"

namespace trv {

struct HttpLimits {
  unsigned connections = 64;
  // Readers of the live screen hold their connections: beyond this many a
  // new one is told to come back later (503), so that scrapes and API calls
  // always find a place among the connections.
  std::size_t eventReaders = 48;
  // Idle and slow clients (a request that does not arrive, a reader that
  // takes nothing) are closed after this; the event stream sends a comment
  // every kKeepAliveSeconds so that a reader that keeps up is never idle.
  unsigned timeoutSeconds = 15;
  // Per connection: the request's line and headers must fit.
  std::size_t connectionMemory = 16 * 1024;
  // Screen updates kept for readers that lag; one that falls further
  // behind is dropped (its browser reconnects and starts afresh).
  std::size_t eventsKept = 64;
};
constexpr int kKeepAliveSeconds = 5;

class HttpServer {
 public:
  virtual ~HttpServer() = default;
  // Readers of the event stream connected now.
  virtual std::size_t EventReaders() const = 0;
};

// Listens and serves; null with the reason in problem when it cannot
// (the address is taken, not local, ...).
std::unique_ptr<HttpServer> StartHttpServer(const HttpAddress& address, const HttpSite& site,
                                            std::shared_ptr<SnapshotBoard> board, const HttpLimits& limits,
                                            std::string& problem);

}  // namespace trv

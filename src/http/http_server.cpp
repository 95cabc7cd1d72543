#include "http/http_server.h"

#include <microhttpd.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "http/mhd_library.h"
#include "http/screen_cells.h"

namespace trv {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReaderSocketBuffer = 16 * 1024;
constexpr std::size_t kCopiedBodyLimit = 64 * 1024;
// Two threads serve the connections between them, so that a long request (a
// fault history read from the files) holds only half of them.
constexpr int kServingThreads = 2;
// A request answered from the console's state waits this long at most for
// the console's next pass to take it; after that it is answered from the
// latest snapshot there is (the console's thread held up).
constexpr std::chrono::milliseconds kFreshWait{1000};
// The feed thread's wake while no reader follows: nothing to keep alive.
constexpr std::chrono::milliseconds kIdleFeedWait{60000};

class MhdServer;

// One reader of the event stream; lives as long as its response.
struct EventReader {
  MhdServer* server = nullptr;
  MHD_Connection* connection = nullptr;
  bool started = false;
  bool suspended = false;
  uint64_t nextEvent = 0;
  std::shared_ptr<const std::string> pending;
  std::size_t offset = 0;
};

class MhdServer : public HttpServer {
 public:
  MhdServer(const MhdLibrary& mhd, HttpSite site, std::shared_ptr<SnapshotBoard> board, const HttpLimits& limits)
      : library_(mhd), site_(std::move(site)), board_(std::move(board)), limits_(limits) {}

  ~MhdServer() override {
    board_->Close();
    if (feed_.joinable()) feed_.join();
    {
      // No reader is suspended again; every suspended one ends its stream.
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      for (EventReader* r : readers_)
        if (r->suspended) {
          r->suspended = false;
          mhd_->resume_connection(r->connection);
        }
    }
    if (daemon_ != nullptr) mhd_->stop_daemon(daemon_);
  }

  bool Start(const HttpAddress& address, std::string& problem) {
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (address.address.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
    daemon_ = mhd_->start_daemon(
        flags, 0, nullptr, nullptr, &MhdServer::Access, this, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<const sockaddr*>(&address.address), MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(limits_.connections), MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(limits_.timeoutSeconds), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        static_cast<size_t>(limits_.connectionMemory), MHD_OPTION_THREAD_POOL_SIZE,
        static_cast<unsigned>(kServingThreads), MHD_OPTION_END);
    if (daemon_ == nullptr) {
      problem = "cannot listen at " + address.text + " (the port is taken, or the address is not this host's)";
      return false;
    }
    feed_ = std::thread([this] { Feed(); });
    return true;
  }

  std::size_t EventReaders() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return readers_.size();
  }

 private:
  static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                           const char*, const char*, size_t*, void**) {
    return static_cast<MhdServer*>(cls)->Serve(connection, url, method);
  }

  static MHD_Result AddArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<HttpRequest*>(cls)->query.emplace_back(key != nullptr ? key : "", value != nullptr ? value : "");
    return MHD_YES;
  }

  MHD_Result Serve(MHD_Connection* connection, const char* url, const char* method) {
    HttpRequest request;
    request.method = method != nullptr ? method : "";
    request.path = url != nullptr ? url : "";
    mhd_->get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &MhdServer::AddArgument, &request);
    const char* length = mhd_->lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char* encoding =
        mhd_->lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    request.hasBody = encoding != nullptr || (length != nullptr && std::strspn(length, "0 ") != std::strlen(length));
    // Each reply shows the console as of its next pass; nothing is taken
    // for HTTP while nobody asks.
    HttpReply reply =
        Respond(request, NeedsSnapshot(request) ? board_->Fresh(kFreshWait) : board_->Latest(), site_);
    EventReader* reader = reply.events ? AdmitReader(connection) : nullptr;
    if (reply.events && reader == nullptr) {
      reply = HttpReply{};
      reply.status = 503;
      reply.contentType = "text/plain; charset=utf-8";
      reply.body = "too many readers of the live screen; try again later\n";
      reply.headers.emplace_back("Retry-After", "30");
    }

    std::unique_ptr<StreamedBody> streamed;
    if (reply.stream) {
      streamed = StreamedBody::Start(reply.stream);
      std::string why;
      if (!streamed || streamed->FailedAtOnce(why)) {
        const int status = streamed ? 500 : 503;
        reply = HttpReply{};
        reply.status = status;
        reply.contentType = "text/plain; charset=utf-8";
        reply.body = streamed ? why : "the fault history cannot be sent now; try again later\n";
        streamed.reset();
      }
    }

    MHD_Response* response = nullptr;
    if (streamed) {
      StreamedBody* body = streamed.release();
      response = mhd_->create_response_from_callback(MHD_SIZE_UNKNOWN, 64 * 1024, &MhdServer::ReadStreamed, body,
                                                     &MhdServer::FreeStreamed);
      if (response == nullptr) {
        delete body;
        return MHD_NO;
      }
    } else if (reader != nullptr) {
      response = mhd_->create_response_from_callback(MHD_SIZE_UNKNOWN, 16 * 1024, &MhdServer::ReadEvents, reader,
                                                   &MhdServer::FreeReader);
      if (response == nullptr) {
        FreeReader(reader);
        return MHD_NO;
      }
      // A reader's socket holds a few updates, not megabytes: one that stops
      // reading stops the stream soon, and the time-out closes it.
      if (const MHD_ConnectionInfo* info = mhd_->get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
        const int size = kReaderSocketBuffer;
        setsockopt(info->connect_fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
      }
    } else {
      if (reply.body.size() <= kCopiedBodyLimit) {
        response = mhd_->create_response_from_buffer(reply.body.size(), reply.body.data(), MHD_RESPMEM_MUST_COPY);
      } else {
        // A long document (a fault history) is sent from the reply itself,
        // not from a second copy.
        auto* body = new std::string(std::move(reply.body));
        response = mhd_->create_response_from_callback(body->size(), 64 * 1024, &MhdServer::ReadBody, body,
                                                       &MhdServer::FreeBody);
        if (response == nullptr) delete body;
      }
      if (response == nullptr) return MHD_NO;
    }
    mhd_->add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    mhd_->add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, reply.cacheControl.c_str());
    for (const auto& [name, value] : CommonHeaders()) mhd_->add_response_header(response, name.c_str(), value.c_str());
    for (const auto& [name, value] : reply.headers) mhd_->add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = mhd_->queue_response(connection, static_cast<unsigned>(reply.status), response);
    mhd_->destroy_response(response);
    return queued;
  }

  static ssize_t ReadBody(void* cls, uint64_t position, char* buffer, size_t max) {
    const auto* body = static_cast<const std::string*>(cls);
    if (position >= body->size()) return MHD_CONTENT_READER_END_OF_STREAM;
    const std::size_t n = std::min(max, body->size() - static_cast<std::size_t>(position));
    std::copy_n(body->data() + position, n, buffer);
    return static_cast<ssize_t>(n);
  }
  static void FreeBody(void* cls) { delete static_cast<std::string*>(cls); }

  static ssize_t ReadStreamed(void* cls, uint64_t, char* buffer, size_t max) {
    const ssize_t n = static_cast<StreamedBody*>(cls)->Read(buffer, max);
    if (n == 0) return MHD_CONTENT_READER_END_OF_STREAM;
    // A history cut by a failure must not read as a whole one.
    if (n < 0) return MHD_CONTENT_READER_END_WITH_ERROR;
    return n;
  }
  static void FreeStreamed(void* cls) { delete static_cast<StreamedBody*>(cls); }

  // ---- The event stream ----
  // A new reader, counted at once (the serving threads admit readers side
  // by side), or null when the readers' share of the connections is taken.
  EventReader* AdmitReader(MHD_Connection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readers_.size() >= limits_.eventReaders) return nullptr;
    auto* reader = new EventReader;
    reader->server = this;
    reader->connection = connection;
    readers_.insert(reader);
    // From now on the console publishes every change of the screen.
    board_->Follow();
    return reader;
  }

  static void FreeReader(void* cls) {
    auto* reader = static_cast<EventReader*>(cls);
    {
      std::lock_guard<std::mutex> lock(reader->server->mutex_);
      reader->server->readers_.erase(reader);
    }
    reader->server->board_->Unfollow();
    delete reader;
  }

  static ssize_t ReadEvents(void* cls, uint64_t, char* buffer, size_t max) {
    auto* reader = static_cast<EventReader*>(cls);
    return reader->server->Read(*reader, buffer, max);
  }

  ssize_t Read(EventReader& reader, char* buffer, size_t max) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!reader.started) {
      // A new reader starts from the whole screen as it is now, then
      // follows the changes from here on.
      reader.started = true;
      // The feed may not have seen the snapshot the reader was admitted
      // with yet: taken here, so that the whole screen is the current one.
      TakeScreen(board_->Latest());
      if (!wholeScreen_)
        wholeScreen_ = std::make_shared<const std::string>(
            "retry: 1000\n\n" + (screen_ ? ScreenEvent(*screen_, nullptr, monitorOnly_) : std::string()));
      reader.pending = wholeScreen_;
      reader.offset = 0;
      reader.nextEvent = nextEvent_;
    }
    while (!reader.pending || reader.offset >= reader.pending->size()) {
      if (stopping_) return MHD_CONTENT_READER_END_OF_STREAM;
      const uint64_t oldest = nextEvent_ - events_.size();
      if (reader.nextEvent < oldest) return MHD_CONTENT_READER_END_WITH_ERROR;  // fell behind: dropped
      if (reader.nextEvent == nextEvent_) {
        reader.suspended = true;
        mhd_->suspend_connection(reader.connection);
        return 0;
      }
      reader.pending = events_[reader.nextEvent - oldest];
      reader.offset = 0;
      ++reader.nextEvent;
    }
    const std::size_t n = std::min(max, reader.pending->size() - reader.offset);
    std::copy_n(reader.pending->data() + reader.offset, n, buffer);
    reader.offset += n;
    return static_cast<ssize_t>(n);
  }

  // Every copy on the board is of the console's one screen.
  static std::string ScreenEvent(const Screen& now, const Screen* before, bool monitorOnly) {
    return std::string("event: screen\ndata: {\"monitor_only\":") + (monitorOnly ? "true" : "false") +
           ",\"cells\":" + ChangedCellsJson(now, before, true) + "}\n\n";
  }

  // Caller holds mutex_.
  void AddEvent(std::string text) {
    events_.push_back(std::make_shared<const std::string>(std::move(text)));
    ++nextEvent_;
    while (events_.size() > limits_.eventsKept) events_.pop_front();
    for (EventReader* r : readers_)
      if (r->suspended) {
        r->suspended = false;
        mhd_->resume_connection(r->connection);
      }
  }

  // Caller holds mutex_. A newer screen copy becomes one event of the
  // cells that changed, made once for all readers.
  bool TakeScreen(const SnapshotBoard::Snapshot& snapshot) {
    if (!snapshot || !snapshot->screen || (snapshot->screen == screen_ && snapshot->monitorOnly == monitorOnly_))
      return false;
    AddEvent(ScreenEvent(*snapshot->screen, screen_.get(), snapshot->monitorOnly));
    screen_ = snapshot->screen;
    monitorOnly_ = snapshot->monitorOnly;
    wholeScreen_.reset();
    return true;
  }

  // The feed thread: one diff per changed screen copy; a comment when
  // nothing changed for a while. With no reader it only waits.
  void Feed() {
    uint64_t seen = 0;
    Clock::time_point lastEvent = Clock::now();
    bool anyReader = false;
    for (;;) {
      board_->WaitNewer(seen, anyReader ? std::chrono::milliseconds(1000) : kIdleFeedWait);
      if (board_->Closed()) return;
      const SnapshotBoard::Snapshot snapshot = board_->Latest(&seen);
      std::lock_guard<std::mutex> lock(mutex_);
      anyReader = !readers_.empty();
      if (TakeScreen(snapshot)) {
        lastEvent = Clock::now();
      } else if (Clock::now() - lastEvent >= std::chrono::seconds(kKeepAliveSeconds)) {
        if (anyReader) AddEvent(": still here\n\n");
        lastEvent = Clock::now();
      }
    }
  }

  const MhdLibrary library_;
  const MhdLibrary* const mhd_ = &library_;
  const HttpSite site_;
  const std::shared_ptr<SnapshotBoard> board_;
  const HttpLimits limits_;
  MHD_Daemon* daemon_ = nullptr;
  std::thread feed_;

  mutable std::mutex mutex_;
  std::set<EventReader*> readers_;
  std::deque<std::shared_ptr<const std::string>> events_;
  uint64_t nextEvent_ = 0;
  std::shared_ptr<const Screen> screen_;
  bool monitorOnly_ = false;
  // The first event of a new reader: the whole of screen_, made once.
  std::shared_ptr<const std::string> wholeScreen_;
  bool stopping_ = false;
};

}  // namespace

std::unique_ptr<HttpServer> StartHttpServer(const HttpAddress& address, const HttpSite& site,
                                            std::shared_ptr<SnapshotBoard> board, const HttpLimits& limits,
                                            std::string& problem) {
  MhdLibrary mhd{};
  if (!LoadMhdLibrary(mhd, problem)) return nullptr;
  auto server = std::make_unique<MhdServer>(mhd, site, std::move(board), limits);
  if (!server->Start(address, problem)) return nullptr;
  return server;
}

}  // namespace trv
